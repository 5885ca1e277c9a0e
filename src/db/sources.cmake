# Sources of src/db, relative to src/.
