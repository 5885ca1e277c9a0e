# Sources of src/platform/ui, relative to src/.
