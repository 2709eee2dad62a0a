// The stb Vorbis decoder, compiled once here (warnings off: third-party code). Memory-only:
// clips are read into memory by the clip store, the decoder never opens files.
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>
