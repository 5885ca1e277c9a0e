# Sources of src/platform/print, relative to src/.
