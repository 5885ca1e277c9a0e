# Sources of src/analysis, relative to src/.
