// Export macro of the platform library: everything not marked is hidden.
#pragma once

#define QV_PLATFORM_API __attribute__((visibility("default")))
