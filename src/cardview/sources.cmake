# Sources of src/cardview, relative to src/.
