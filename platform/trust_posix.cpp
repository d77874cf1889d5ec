// The native stand-in for the per-user key and records: a fixed key, an
// HMAC built on PlatformSha256, and records in memory that the tests can
// read, overwrite, clear or make fail.
#include "platform/trust.h"

#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"

// Names hold up to 79 characters plus the terminator; a record holds up to 128 bytes.
#define RECORD_SLOTS 1024
#define RECORD_NAME_SIZE 80
#define RECORD_DATA_SIZE 128

struct RecordSlot {
    char Name[RECORD_NAME_SIZE]; // empty: a free slot
    unsigned char Data[RECORD_DATA_SIZE];
    size_t Length;
};

// Being static, the slots start zeroed and therefore free; every record function shares them
// without locking.
static RecordSlot Records[RECORD_SLOTS];
static int WritesFail;

// The same bytes come back on every call, so MACs repeat from one test run to the next.
int PlatformTrustKey(unsigned char key[TRUST_KEY_SIZE])
{
    for (int i = 0; i < TRUST_KEY_SIZE; i++)
        key[i] = (unsigned char)(0xA5 ^ (i * 7));
    return 1;
}

// RFC 2104 over the one-shot hash: each pass hashes its padded key and its
// text from one block of memory.
int PlatformHmacSha256(const unsigned char *key, size_t keySize, const void *data, size_t size,
                       unsigned char mac[TRUST_MAC_SIZE])
{
    // Capping size keeps TRUST_KEY_LIMIT + size from wrapping around in the allocation.
    if (keySize > TRUST_KEY_LIMIT || size > (size_t)-1 - TRUST_KEY_LIMIT)
        return 0;
    unsigned char *inner = (unsigned char *)malloc(TRUST_KEY_LIMIT + size);
    unsigned char outer[TRUST_KEY_LIMIT + TRUST_MAC_SIZE];
    if (!inner)
        return 0;
    for (size_t i = 0; i < TRUST_KEY_LIMIT; i++) {
        // A key shorter than the block is padded with zeros, as HMAC pads it.
        unsigned char k = i < keySize ? key[i] : 0;
        inner[i] = k ^ 0x36;
        outer[i] = k ^ 0x5c;
    }
    if (size)
        memcpy(inner + TRUST_KEY_LIMIT, data, size);
    // The inner digest is written straight after the outer padded key, so the second hash covers
    // both in one call.
    int ok = PlatformSha256(inner, TRUST_KEY_LIMIT + size, outer + TRUST_KEY_LIMIT) &&
             PlatformSha256(outer, sizeof outer, mac);
    free(inner);
    return ok;
}

static RecordSlot *FindRecord(const char *name)
{
    for (int i = 0; i < RECORD_SLOTS; i++)
        if (Records[i].Name[0] && strcmp(Records[i].Name, name) == 0)
            return &Records[i];
    return NULL;
}

int PlatformStoreRecord(const char *name, const unsigned char *data, size_t size)
{
    size_t nameLength = strlen(name);
    // An empty name is refused because an empty name marks a free slot.
    if (WritesFail || !nameLength || nameLength >= RECORD_NAME_SIZE || size > RECORD_DATA_SIZE)
        return 0;
    RecordSlot *slot = FindRecord(name);
    // A slot with the same name is reused; otherwise the first free one is taken, and 0 comes back
    // once all 1024 are in use.
    for (int i = 0; !slot && i < RECORD_SLOTS; i++)
        if (!Records[i].Name[0])
            slot = &Records[i];
    if (!slot)
        return 0;
    memcpy(slot->Name, name, nameLength + 1);
    memcpy(slot->Data, data, size);
    slot->Length = size;
    return 1;
}

int PlatformLoadRecord(const char *name, unsigned char *data, size_t size, size_t *length)
{
    const RecordSlot *slot = FindRecord(name);
    // A record longer than size fails, leaving data and *length untouched.
    if (!slot || slot->Length > size)
        return 0;
    memcpy(data, slot->Data, slot->Length);
    *length = slot->Length;
    return 1;
}

int PlatformDeleteRecord(const char *name)
{
    if (WritesFail)
        return 0;
    RecordSlot *slot = FindRecord(name);
    // Zeroing frees the slot; a name that was never stored still returns 1.
    if (slot)
        memset(slot, 0, sizeof *slot);
    return 1;
}

void TrustRecorderReset(void)
{
    memset(Records, 0, sizeof Records);
    // Clearing the flag as well gives each test stores that succeed again.
    WritesFail = 0;
}

void TrustRecorderFailWrites(int fail)
{
    WritesFail = fail;
}
