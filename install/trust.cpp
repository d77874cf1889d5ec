// Records of the logs this computer wrote; see trust.h.
#include "install/trust.h"

#include <stdlib.h>
#include <string.h>

#include "common/formats.h"
#include "common/text.h"
#include "platform/platform.h"
#include "platform/trust.h"

// A record: the MAC of the log as last written, followed, while a rewrite
// is not yet settled by a check, by the MAC of the log it replaces.
#define RECORD_SIZE (2 * TRUST_MAC_SIZE)
#define RECORD_NAME_SIZE DIGEST_HEX_SIZE

struct LogRecord {
    unsigned char Macs[RECORD_SIZE];
    size_t Count;
};

// The record's name: the hex SHA-256 of the log's full path, case-folded.
static int RecordName(const char *path, char name[RECORD_NAME_SIZE])
{
    unsigned char digest[DIGEST_SIZE];
    if (!PlatformPathDigest(path, digest))
        return 0;
    FormatHex(digest, sizeof digest, name);
    return 1;
}

static int LogMac(const void *data, size_t size, unsigned char mac[TRUST_MAC_SIZE])
{
    unsigned char key[TRUST_KEY_SIZE];
    int ok = PlatformTrustKey(key) && PlatformHmacSha256(key, sizeof key, data, size, mac);
    memset(key, 0, sizeof key);
    return ok;
}

// The bytes' MAC, and which of the record's values it is (-1 for none). The
// record is read first: checking a log that has none needs no key.
static int Match(const char *name, const void *data, size_t size, LogRecord *record,
                 unsigned char mac[TRUST_MAC_SIZE])
{
    size_t length;
    if (!PlatformLoadRecord(name, record->Macs, sizeof record->Macs, &length) ||
        (length != TRUST_MAC_SIZE && length != RECORD_SIZE) || !LogMac(data, size, mac))
        return -1;
    record->Count = length / TRUST_MAC_SIZE;
    int found = -1;
    for (size_t i = 0; i < record->Count; i++) {
        unsigned char difference = 0;
        for (size_t j = 0; j < TRUST_MAC_SIZE; j++)
            difference |= (unsigned char)(record->Macs[i * TRUST_MAC_SIZE + j] ^ mac[j]);
        if (difference == 0 && found < 0)
            found = (int)i;
    }
    return found;
}

LogTrust CheckLogBytes(const char *path, const void *data, size_t size)
{
    char name[RECORD_NAME_SIZE];
    LogRecord record;
    unsigned char mac[TRUST_MAC_SIZE];
    if (!RecordName(path, name) || Match(name, data, size, &record, mac) < 0)
        return LOG_UNTRUSTED;
    // The rewrite is settled: from now on only these bytes match. Should
    // that fail to be stored, both values stay accepted a while longer.
    if (record.Count > 1)
        PlatformStoreRecord(name, mac, sizeof mac);
    return LOG_TRUSTED;
}

LogTrust CheckLogTrust(const char *path)
{
    char *data;
    size_t size;
    if (!PlatformReadWholeFile(path, &data, &size))
        return LOG_ABSENT;
    LogTrust trust = CheckLogBytes(path, data, size);
    free(data);
    return trust;
}

int RecordLogBytes(const char *path, const void *data, size_t size)
{
    char name[RECORD_NAME_SIZE];
    unsigned char next[RECORD_SIZE];
    size_t nextSize = TRUST_MAC_SIZE;
    char *current;
    size_t currentSize;
    if (!RecordName(path, name) || !LogMac(data, size, next))
        return 0;
    if (PlatformReadWholeFile(path, &current, &currentSize)) {
        LogRecord record;
        int matched = Match(name, current, currentSize, &record, next + TRUST_MAC_SIZE) >= 0;
        free(current);
        if (!matched)
            return 0;
        nextSize = RECORD_SIZE;
    }
    return PlatformStoreRecord(name, next, nextSize);
}

int RecordFreshBytes(const char *path, const void *data, size_t size)
{
    char name[RECORD_NAME_SIZE];
    unsigned char mac[TRUST_MAC_SIZE];
    return RecordName(path, name) && LogMac(data, size, mac) &&
           PlatformStoreRecord(name, mac, sizeof mac);
}

void ForgetLogRecord(const char *path)
{
    char name[RECORD_NAME_SIZE];
    if (RecordName(path, name))
        PlatformDeleteRecord(name);
}
