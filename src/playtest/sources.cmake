# Sources of src/playtest, relative to src/.
