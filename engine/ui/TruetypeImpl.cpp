// The stb font rasteriser, compiled once here (warnings off: third-party code).
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
