// BLAKE2sp: eight BLAKE2s hashes over the data's 64-byte blocks in turn,
// and a ninth over their digests (RFC 7693 for BLAKE2s; the tree
// parameters of the BLAKE2 paper). A RAR archive made with rar's -htb
// stores it for each file in place of the CRC-32, and the check of an
// installed file compares against that. Unkeyed, 32-byte digests only.
#ifndef KVET_BLAKE2SP_H
#define KVET_BLAKE2SP_H

#include <stddef.h>
#include <stdint.h>

#define BLAKE2SP_DIGEST_SIZE 32
#define BLAKE2SP_LEAVES 8
#define BLAKE2S_BLOCK_SIZE 64

// One BLAKE2s node of the tree, as it hashes.
struct Blake2sNode {
    uint32_t H[8];
    uint32_t Count[2];
    unsigned char Block[BLAKE2S_BLOCK_SIZE];
    size_t Filled;
    int LastNode;
};

struct Blake2sp {
    Blake2sNode Leaves[BLAKE2SP_LEAVES];
    Blake2sNode Root;
    // Data not yet handed to the leaves: up to one block for each.
    unsigned char Pending[BLAKE2SP_LEAVES * BLAKE2S_BLOCK_SIZE];
    size_t PendingSize;
};

void StartBlake2sp(Blake2sp *state);
void AddToBlake2sp(Blake2sp *state, const void *data, size_t size);
void EndBlake2sp(Blake2sp *state, unsigned char digest[BLAKE2SP_DIGEST_SIZE]);

#endif
