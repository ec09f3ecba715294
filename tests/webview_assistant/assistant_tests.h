/*
 * Lets a test source add its classes to one shared list before main runs. The macro defines a
 * constant whose initialiser appends a factory, so the list fills during static initialisation and
 * the test objects are built later, when the factories are called.
 */
#pragma once

#include "support/test_classes.h"

#include <vector>

namespace vantorel::testing {

// Returns a reference because the macro appends to the list. The macro names it unqualified, so it
// has to be used inside vantorel::testing.
std::vector<TestClassFactory>& assistantTests();

/// Registers a test class of this binary.
#define VANTOREL_ASSISTANT_TEST(Class)                                                                                 \
    namespace {                                                                                                        \
    const bool registered##Class = [] {                                                                                \
        assistantTests().push_back([] { return std::make_unique<Class>(); });                                          \
        return true;                                                                                                   \
    }();                                                                                                               \
    }

} // namespace vantorel::testing
