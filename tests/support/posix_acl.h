// The value of the extended attribute that holds a POSIX ACL (system.posix_acl_access), built
// byte for byte so that tests need no ACL tools: version 2, then the tag, permissions and id of
// each entry, little-endian, in the order the kernel keeps them (by tag, then by id).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

namespace xel::testing {

struct AclEntry {
    std::uint16_t tag;          // 0x01 owner, 0x02 a user, 0x04 owning group, 0x08 a group, 0x10 mask, 0x20 others
    std::uint16_t permissions;  // 4 read, 2 write, 1 execute
    std::uint32_t id = ~0u;     // the user or group of 0x02 and 0x08 entries
};

inline std::string aclOf(std::initializer_list<AclEntry> entries) {
    std::string value;
    auto put = [&value](std::uint32_t number, int bytes) {
        for (int i = 0; i < bytes; ++i) value += static_cast<char>((number >> (8 * i)) & 0xff);
    };
    put(2, 4);
    for (const AclEntry& entry : entries) {
        put(entry.tag, 2);
        put(entry.permissions, 2);
        put(entry.id, 4);
    }
    return value;
}

}  // namespace xel::testing
