#pragma once

// The current pre-start's states as its views name them.
