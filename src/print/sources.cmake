# Sources of src/print, relative to src/.
