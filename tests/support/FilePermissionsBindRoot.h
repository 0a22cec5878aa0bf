#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// While it lives, file permissions bind the calling thread even when it runs as root, as they
// bind every other user: the capabilities that override them leave the thread's effective set.
// They stay permitted, so the thread takes them back afterwards.
class FilePermissionsBindRoot {
public:
    FilePermissionsBindRoot()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
        m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~FilePermissionsBindRoot()
    {
        if (m_lowered)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    FilePermissionsBindRoot(const FilePermissionsBindRoot &) = delete;
    FilePermissionsBindRoot &operator=(const FilePermissionsBindRoot &) = delete;

private:
    __user_cap_header_struct m_header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] {};
    bool m_lowered = false;
};
