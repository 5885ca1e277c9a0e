# Sources of src/platform/richtext, relative to src/.
