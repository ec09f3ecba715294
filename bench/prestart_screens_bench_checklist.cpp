// Filled by the checklist benchmark.
