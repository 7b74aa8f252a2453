/*
 * Creates virtual input devices through the kernel's uinput interface and writes events to them.
 * `create()` opens the node, has `setup()` declare what the device can send, and returns the file
 * descriptor as the handle for `emit()` and `destroy()`. The object does not keep the handles, so
 * the caller must pass each one to `destroy()`. `error_` holds the latest failure and is not
 * cleared by a later success.
 */
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/uinput/uinput_calls.h"

namespace kelmtor {
namespace {

class KernelUinput final : public UinputCalls {
  public:
    explicit KernelUinput(std::string path) : path_(std::move(path)) {}

    int create(const UinputDeviceSpec& spec) override {
        // Not inherited by the programs this one starts: the device must go
        // when this process does.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error_ = path_ + ": " + std::strerror(errno);
            return -1;
        }
        if (!setup(fd, spec)) {
            // The reason is read before `close()`, which may overwrite `errno`.
            error_ = path_ + ": " + std::strerror(errno);
            ::close(fd);
            return -1;
        }
        return fd;
    }

    bool emit(int handle, const std::vector<InputEvent>& events) override {
        std::vector<input_event> raw(events.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            raw[i] = {};
            raw[i].type = events[i].type;
            raw[i].code = events[i].code;
            raw[i].value = events[i].value;
        }
        // The events go out as given, in one write; no synchronisation event is added, so the
        // caller includes its own. An interrupted write is repeated, and a short one counts as a
        // failure.
        const std::size_t bytes = raw.size() * sizeof(input_event);
        ssize_t n;
        do {
            n = ::write(handle, raw.data(), bytes);
        } while (n < 0 && errno == EINTR);
        if (n != static_cast<ssize_t>(bytes)) {
            error_ = std::string("uinput write: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

    void destroy(int handle) override {
        // Makes it harmless to pass on the -1 of a failed `create()`.
        if (handle < 0) return;
        ioctl(handle, UI_DEV_DESTROY);
        ::close(handle);
    }

    std::string error() const override { return error_; }

  private:
    // Stops at the first refused request, leaving its `errno` for `create()`. An event type is
    // enabled before its codes, and types the spec leaves empty are not announced.
    static bool setup(int fd, const UinputDeviceSpec& spec) {
        if (!spec.keys.empty()) {
            if (ioctl(fd, UI_SET_EVBIT, EV_KEY) < 0) return false;
            for (int key : spec.keys)
                if (ioctl(fd, UI_SET_KEYBIT, key) < 0) return false;
        }
        if (!spec.relative_axes.empty()) {
            if (ioctl(fd, UI_SET_EVBIT, EV_REL) < 0) return false;
            for (int axis : spec.relative_axes)
                if (ioctl(fd, UI_SET_RELBIT, axis) < 0) return false;
        }
        if (!spec.absolute_axes.empty()) {
            if (ioctl(fd, UI_SET_EVBIT, EV_ABS) < 0) return false;
            for (const AbsoluteAxis& axis : spec.absolute_axes) {
                if (ioctl(fd, UI_SET_ABSBIT, axis.code) < 0) return false;
                uinput_abs_setup abs{};
                abs.code = axis.code;
                abs.absinfo.minimum = axis.minimum;
                abs.absinfo.maximum = axis.maximum;
                if (ioctl(fd, UI_ABS_SETUP, &abs) < 0) return false;
            }
        }
        uinput_setup setup{};
        setup.id.bustype = BUS_VIRTUAL;
        setup.id.vendor = spec.vendor;
        setup.id.product = spec.product;
        setup.id.version = 1;
        // The struct starts zeroed and the copy stops one byte short, so a name that is too long
        // is cut but still ends in a null.
        std::strncpy(setup.name, spec.name.c_str(), UINPUT_MAX_NAME_SIZE - 1);
        if (ioctl(fd, UI_DEV_SETUP, &setup) < 0) return false;
        // Must come last: capabilities and axis ranges are fixed once the device exists.
        return ioctl(fd, UI_DEV_CREATE) >= 0;
    }

    std::string path_;
    std::string error_;
};

}  // namespace

std::unique_ptr<UinputCalls> kernel_uinput(std::string path) {
    return std::make_unique<KernelUinput>(std::move(path));
}

}  // namespace kelmtor
