# Sources of src/search, relative to src/.
