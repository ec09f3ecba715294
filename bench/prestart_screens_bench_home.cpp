// Filled by the home benchmark.
