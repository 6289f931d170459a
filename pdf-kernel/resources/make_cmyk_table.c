/* Writes cmyk2rgb.dat: a CMYK profile converted to sRGB at the 17^4 grid
   nodes, stored as the strip of a little-endian TIFF (4913 x 17 RGB). */
#include <lcms2.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

/* Samples the profile on a regular grid of ink levels, has Little CMS convert all nodes in one
   call, and writes a hand-built 140-byte TIFF header followed by the 250563 colour bytes. The node
   order of the loops is also the pixel order of the image, so a reader finds a colour by
   arithmetic on the four grid indices. */
enum { GRID = 17, NODES = GRID * GRID * GRID * GRID, BYTES = 3 * NODES };

static void put16(unsigned char* p, unsigned v) { p[0] = v & 255; p[1] = (v >> 8) & 255; }
static void put32(unsigned char* p, unsigned long v) { put16(p, v & 0xFFFF); put16(p + 2, (v >> 16) & 0xFFFF); }

/* Fills one 12-byte directory entry and returns the place of the next. A single 16-bit value (type
   3) sits in the first two bytes of the value field; three of them take 6 bytes and do not fit in
   its 4, so value is then their file offset. */
static unsigned char* entry(unsigned char* p, unsigned tag, unsigned type, unsigned long count, unsigned long value)
{
    put16(p, tag);
    put16(p + 2, type);
    put32(p + 4, count);
    if (type == 3 && count == 1) {
        put32(p + 8, 0);
        put16(p + 8, (unsigned)value);
    } else {
        put32(p + 8, value);
    }
    return p + 12;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: make_cmyk_table profile.icc out.dat\n");
        return 2;
    }
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(argv[1], "r");
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    if (!cmyk || !srgb) {
        fprintf(stderr, "make_cmyk_table: cannot open %s\n", argv[1]);
        return 1;
    }
    cmsHTRANSFORM transform = cmsCreateTransform(cmyk, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    if (!transform)
        return 1;
    unsigned char* in = malloc(4 * (size_t)NODES);
    unsigned char* table = malloc(BYTES);
    size_t n = 0;
    /* Black varies fastest, so a node's index is ((c * 17 + m) * 17 + y) * 17 + k, and each image
       row holds one cyan level. */
    for (int c = 0; c < GRID; ++c)
        for (int m = 0; m < GRID; ++m)
            for (int y = 0; y < GRID; ++y)
                for (int k = 0; k < GRID; ++k) {
                    const int v[4] = {c, m, y, k};
                    /* Spreads 0 .. 16 over 0 .. 255, rounded: 8 gives 2048 / 16 = 128, 16 gives
                       255. */
                    for (int i = 0; i < 4; ++i)
                        in[n * 4 + i] = (unsigned char)((v[i] * 255 + 8) / 16);
                    ++n;
                }
    cmsDoTransform(transform, in, table, NODES);

    /* Header, one directory of 10 entries, the bits-per-sample triple, the strip. */
    enum { ENTRIES = 10, IFD = 8, BPS = IFD + 2 + ENTRIES * 12 + 4, STRIP = BPS + 6 };
    unsigned char head[STRIP] = {0};
    head[0] = 'I';
    head[1] = 'I';
    put16(head + 2, 42);
    put32(head + 4, IFD);
    put16(head + IFD, ENTRIES);
    unsigned char* p = head + IFD + 2;
    /* TIFF wants the entries in ascending tag order. */
    p = entry(p, 256, 4, 1, GRID * GRID * GRID);
    p = entry(p, 257, 4, 1, GRID);
    p = entry(p, 258, 3, 3, BPS);
    p = entry(p, 259, 3, 1, 1);
    p = entry(p, 262, 3, 1, 2);
    p = entry(p, 273, 4, 1, STRIP);
    p = entry(p, 277, 3, 1, 3);
    p = entry(p, 278, 4, 1, GRID);
    p = entry(p, 279, 4, 1, BYTES);
    p = entry(p, 284, 3, 1, 1);
    /* A zero next-directory offset ends the chain. */
    put32(p, 0);
    put16(head + BPS, 8);
    put16(head + BPS + 2, 8);
    put16(head + BPS + 4, 8);

    FILE* out = fopen(argv[2], "wb");
    /* Buffered data may only fail to reach the disk at fclose, so its result counts too. */
    if (!out || fwrite(head, 1, STRIP, out) != STRIP || fwrite(table, 1, BYTES, out) != BYTES || fclose(out) != 0) {
        fprintf(stderr, "make_cmyk_table: cannot write %s\n", argv[2]);
        return 1;
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(srgb);
    free(in);
    free(table);
    return 0;
}
