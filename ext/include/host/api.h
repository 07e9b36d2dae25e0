// Visibility of what crosses the boundary between the plug-in and the host's libraries.
#pragma once

// Everything is built with hidden visibility; names that the host's libraries define and
// the plug-in uses (functions, and the type identity of shared classes) must stay visible.
#define HOST_API __attribute__((visibility("default")))
