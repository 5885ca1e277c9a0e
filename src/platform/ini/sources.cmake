# Sources of src/platform/ini, relative to src/.
