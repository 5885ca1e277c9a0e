# Sources of src/platform/grid, relative to src/.
