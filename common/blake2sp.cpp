// BLAKE2sp; see blake2sp.h. Written from the published description; each
// node keeps its last block back until it knows whether more follows,
// since only the last block is compressed with the final flag.
#include "common/blake2sp.h"

#include <string.h>

// The eight starting words. StartNode copies them into each node's chaining value. Compress places
// them in the lower half of the working vector before it mixes in the counter and final flags.
static const uint32_t InitialValue[8] = {0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au,
                                         0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u};

// One row per round, and Compress runs ten rounds. Row r gives the message words that the eight G
// calls of round r take, two per call and in call order.
static const unsigned char Sigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

// Reads four bytes as a little-endian word, whatever the machine's byte order. Compress reads the
// 16 message words of a 64-byte block this way.
static inline uint32_t Load32(const unsigned char *at)
{
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

// Callers pass only 7, 8, 12 or 16, so neither shift is ever by 0 or by 32.
static inline uint32_t RotateRight(uint32_t value, int bits)
{
    return value >> bits | value << (32 - bits);
}

// Mixes one 64-byte block into node->H. Both callers update Count with CountBlock first, because
// the counter must already include this block's bytes. The last flag marks the node's final block.
static void Compress(Blake2sNode *node, const unsigned char *block, int last)
{
    uint32_t m[16], v[16];
    for (int i = 0; i < 16; i++)
        m[i] = Load32(block + 4 * i);
    for (int i = 0; i < 8; i++) {
        v[i] = node->H[i];
        v[i + 8] = InitialValue[i];
    }
    // Count is a 64-bit byte count split across two words, low word first.
    v[12] ^= node->Count[0];
    v[13] ^= node->Count[1];
    // Only the final block inverts word 14. The last node of a level also inverts word 15, so that
    // node's digest differs from a sibling's.
    if (last) {
        v[14] = ~v[14];
        if (node->LastNode)
            v[15] = ~v[15];
    }
#define G(a, b, c, d, x, y)                                                                       \
    do {                                                                                          \
        v[a] += v[b] + (x);                                                                       \
        v[d] = RotateRight(v[d] ^ v[a], 16);                                                      \
        v[c] += v[d];                                                                             \
        v[b] = RotateRight(v[b] ^ v[c], 12);                                                      \
        v[a] += v[b] + (y);                                                                       \
        v[d] = RotateRight(v[d] ^ v[a], 8);                                                       \
        v[c] += v[d];                                                                             \
        v[b] = RotateRight(v[b] ^ v[c], 7);                                                       \
    } while (0)
    // Each round applies G to the four columns of the 4x4 vector, then to its four diagonals.
    for (int round = 0; round < 10; round++) {
        const unsigned char *s = Sigma[round];
        G(0, 4, 8, 12, m[s[0]], m[s[1]]);
        G(1, 5, 9, 13, m[s[2]], m[s[3]]);
        G(2, 6, 10, 14, m[s[4]], m[s[5]]);
        G(3, 7, 11, 15, m[s[6]], m[s[7]]);
        G(0, 5, 10, 15, m[s[8]], m[s[9]]);
        G(1, 6, 11, 12, m[s[10]], m[s[11]]);
        G(2, 7, 8, 13, m[s[12]], m[s[13]]);
        G(3, 4, 9, 14, m[s[14]], m[s[15]]);
    }
#undef G
    // Feed-forward: the new chaining value is the old one XOR both halves of the working vector.
    for (int i = 0; i < 8; i++)
        node->H[i] ^= v[i] ^ v[i + 8];
}

// A node of the tree: digest 32 bytes, no key, fan-out 8, depth 2, leaf
// length 0, its offset among the leaves, its depth (0 for a leaf, 1 for
// the root) and the inner digest length, 32.
static void StartNode(Blake2sNode *node, uint32_t offset, uint32_t depth, int lastNode)
{
    // Clears Count, Block and Filled, so that a reused state starts afresh.
    memset(node, 0, sizeof *node);
    for (int i = 0; i < 8; i++)
        node->H[i] = InitialValue[i];
    // Word 0 holds the digest length in its low byte, a key length of 0, the fan-out and the
    // depth: 32 | 8 << 16 | 2 << 24 = 0x02080020. The leaf length in word 1 stays 0.
    node->H[0] ^= BLAKE2SP_DIGEST_SIZE | (uint32_t)BLAKE2SP_LEAVES << 16 | 2u << 24;
    // Only the low word of the offset is used. Leaf i gets i, and the root gets 0.
    node->H[2] ^= offset;
    // The node depth goes in byte 2 and the inner digest length in byte 3. A leaf gives 0x20000000
    // and the root (depth 1) gives 0x20010000.
    node->H[3] ^= depth << 16 | (uint32_t)BLAKE2SP_DIGEST_SIZE << 24;
    node->LastNode = lastNode;
}

// Carries into the high word when the low word wraps. For example, 0xFFFFFFF0 plus 64 leaves 0x30,
// which is below 64, so Count[1] goes up by one.
static void CountBlock(Blake2sNode *node, uint32_t bytes)
{
    node->Count[0] += bytes;
    if (node->Count[0] < bytes)
        node->Count[1]++;
}

// Appends bytes, but keeps a full block in Block until at least one more byte arrives. After two
// 64-byte calls on a fresh node, the first block has been compressed and the second still waits. A
// size of 0 changes nothing.
static void AddToNode(Blake2sNode *node, const unsigned char *data, size_t size)
{
    while (size > 0) {
        // A full block is compressed only once more data follows it.
        if (node->Filled == BLAKE2S_BLOCK_SIZE) {
            CountBlock(node, BLAKE2S_BLOCK_SIZE);
            Compress(node, node->Block, 0);
            node->Filled = 0;
        }
        size_t take = BLAKE2S_BLOCK_SIZE - node->Filled;
        if (take > size)
            take = size;
        memcpy(node->Block + node->Filled, data, take);
        node->Filled += take;
        data += take;
        size -= take;
    }
}

// Counts only the bytes held. A node that received nothing therefore compresses an all-zero block
// with a count of 0. The digest is the eight words of H, each written little-endian.
static void EndNode(Blake2sNode *node, unsigned char digest[BLAKE2SP_DIGEST_SIZE])
{
    CountBlock(node, (uint32_t)node->Filled);
    memset(node->Block + node->Filled, 0, BLAKE2S_BLOCK_SIZE - node->Filled);
    Compress(node, node->Block, 1);
    for (int i = 0; i < 8; i++) {
        for (int b = 0; b < 4; b++)
            digest[4 * i + b] = (unsigned char)(node->H[i] >> (8 * b));
    }
}

// Must come before any AddToBlake2sp. Leaf 7 is the last node among the leaves, and the root is
// alone on its level, so it is a last node too.
void StartBlake2sp(Blake2sp *state)
{
    for (uint32_t i = 0; i < BLAKE2SP_LEAVES; i++)
        StartNode(&state->Leaves[i], i, 0, i == BLAKE2SP_LEAVES - 1);
    StartNode(&state->Root, 0, 1, 1);
    state->PendingSize = 0;
}

// Hands the leaves one round of blocks, leaf i the i-th.
static void FeedLeaves(Blake2sp *state, const unsigned char *round)
{
    // Leaf i receives bytes i*64 to i*64+63 of the 512-byte round.
    for (int i = 0; i < BLAKE2SP_LEAVES; i++)
        AddToNode(&state->Leaves[i], round + i * BLAKE2S_BLOCK_SIZE, BLAKE2S_BLOCK_SIZE);
}

void AddToBlake2sp(Blake2sp *state, const void *data, size_t size)
{
    const unsigned char *bytes = (const unsigned char *)data;
    const size_t round = sizeof state->Pending;
    // The pending round is handed over only once more data follows it:
    // the leaves' last blocks wait for the end.
    if (state->PendingSize > 0 && size > round - state->PendingSize) {
        size_t fill = round - state->PendingSize;
        memcpy(state->Pending + state->PendingSize, bytes, fill);
        FeedLeaves(state, state->Pending);
        state->PendingSize = 0;
        bytes += fill;
        size -= fill;
    }
    // The test is > rather than >=, so a final whole round stays pending. From an empty state,
    // 1024 bytes feed one round and keep 512 pending.
    for (; size > round; bytes += round, size -= round)
        FeedLeaves(state, bytes);
    // PendingSize never exceeds 512 here. Either the pending data was empty and at most 512 bytes
    // remain, or the data fit the room that was left.
    memcpy(state->Pending + state->PendingSize, bytes, size);
    state->PendingSize += size;
}

// Splits what is pending into 64-byte pieces in leaf order. With 130 bytes pending, leaves 0 and 1
// get 64 each, leaf 2 gets 2, and the rest get nothing more. Every leaf is then finished, and its
// 32-byte digest goes to the root.
void EndBlake2sp(Blake2sp *state, unsigned char digest[BLAKE2SP_DIGEST_SIZE])
{
    unsigned char leaf[BLAKE2SP_DIGEST_SIZE];
    for (size_t i = 0; i < BLAKE2SP_LEAVES; i++) {
        size_t start = i * BLAKE2S_BLOCK_SIZE;
        // A leaf past the end of the pending data is still finished, and its digest still feeds
        // the root.
        if (state->PendingSize > start) {
            size_t left = state->PendingSize - start;
            AddToNode(&state->Leaves[i], state->Pending + start,
                      left > BLAKE2S_BLOCK_SIZE ? BLAKE2S_BLOCK_SIZE : left);
        }
        EndNode(&state->Leaves[i], leaf);
        // The root takes the eight digests in leaf order: 256 bytes, or four blocks, of which
        // EndNode compresses the last.
        AddToNode(&state->Root, leaf, sizeof leaf);
    }
    EndNode(&state->Root, digest);
}
