#pragma once
// Placeholder: the standard message codec's value type lands here.
