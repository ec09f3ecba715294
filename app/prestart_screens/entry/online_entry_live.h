#pragma once

// Placeholder so the folder builds before its first file lands; its owner replaces it.
