# Sources of src/platform/dao, relative to src/.
