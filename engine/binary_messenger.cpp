#include "engine/binary_messenger.h"

namespace vantorel::engine {

namespace {

// One instance for the process: the host and the app both reach this library's copy.
BinaryMessenger* g_defaultMessenger = nullptr;

} // namespace

BinaryMessenger::~BinaryMessenger() = default;

void setDefaultMessenger(BinaryMessenger* messenger)
{
    g_defaultMessenger = messenger;
}

BinaryMessenger* defaultMessenger()
{
    return g_defaultMessenger;
}

} // namespace vantorel::engine
