# Sources of src/options, relative to src/.
