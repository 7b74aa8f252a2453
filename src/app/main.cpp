// Entry point of kelmtor. The window and the vision pipeline are composed here
// as they arrive; for now the program sets up its directories, configuration and
// logs, then ends in the orderly way.
#include <cstdio>
#include <exception>

#include "app/app_logger.h"
#include "app/config_manager.h"
#include "app/exit_cleanup.h"
#include "app/paths.h"
#include "platform/desktop.h"

int main() {
    using namespace kelmtor;
    ExitCleanup::instance().install();
    // The desktop lives until the process ends: the exit-time cleanup uses it.
    std::shared_ptr<Desktop> desktop = create_desktop();
    if (desktop) {
        ExitCleanup::instance().set_withdraw_keep_awake([desktop] { desktop->keep_awake(false); });
    }
    try {
        const auto app_dir = get_app_dir();
        const auto resource_dir = get_resource_dir();
        ConfigManager config(app_dir);
        log_event("APP: SORVALENIX APPLICATION STARTED");
        const auto values = config.values();
        std::printf("Kelmtor Gesture Controller\n");
        std::printf("application directory: %s\n", utf8_from_path(app_dir).c_str());
        std::printf("resource directory:    %s\n", utf8_from_path(resource_dir).c_str());
        std::printf("desktop:               %s\n", desktop ? "connected" : "none (no display)");
        std::printf("frame-rate target:     %s fps, model complexity %s\n",
                    values->default_target_fps.c_str(), values->default_model_complexity.c_str());
        log_event("APP: SORVALENIX APPLICATION CLOSED");
    } catch (...) {
        log_error("Fatal error at start-up:", true);
        std::fprintf(stderr, "kelmtor: %s\n", current_exception_text().c_str());
        return 1;
    }
    return 0;
}
