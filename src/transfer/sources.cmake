# Sources of src/transfer, relative to src/.
