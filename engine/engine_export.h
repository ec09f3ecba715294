#pragma once

#if defined(VANTOREL_ENGINE_BUILD)
#define VANTOREL_ENGINE_EXPORT __attribute__((visibility("default")))
#else
#define VANTOREL_ENGINE_EXPORT
#endif
