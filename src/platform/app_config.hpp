// Compiled-in application configuration; nothing of it is read at run time.
#pragma once

namespace noravel {

inline constexpr const char* kAppId = "com.kelvadro.noravel";
inline constexpr const char* kProductName = "Noravel";
// The command users type; the supervisor installed under this name starts the app.
inline constexpr const char* kCommandName = "noravel";
inline constexpr const char* kVersion = NORAVEL_VERSION;  // from the build: "0.11.0"
inline constexpr const char* kDescription = "نورافل — مواقيت الصلاة والأذان لسطح المكتب";

}  // namespace noravel
