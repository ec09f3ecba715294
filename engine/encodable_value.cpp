#include "engine/encodable_value.h"
