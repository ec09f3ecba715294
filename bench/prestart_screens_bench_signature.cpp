// Filled by the signature benchmark.
