/* The Vorbis decoder of the stb collection, built once for the Ogg clips. */
#include <stb/stb_vorbis.h>
