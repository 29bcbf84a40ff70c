// TDataModule_Library: the library's one data module. It holds Database1 (alias "Data_Base"), the
// language dispatcher the translatable forms follow and the component pack's localizer, and it
// prepares every connection Database1 opens by itself (role, NLS parameters, session company).
#pragma once

#include <string>

#include "frame/data/database.h"
#include "platform/i18n/lang.h"
#include "platform/i18n/localizer.h"
#include "platform/ui/form.h"

namespace frame {

// Process environment variables holding the deployment settings of Database1's own connections.
// They are read, never logged, shown or put into an error text.
inline constexpr const char* kEnvServerName = "RELP_DB_SERVER";       // SERVER NAME (file or server)
inline constexpr const char* kEnvUserName = "RELP_DB_USER";           // USER NAME
inline constexpr const char* kEnvPassword = "RELP_DB_PASSWORD";       // PASSWORD
inline constexpr const char* kEnvRolePassword = "RELP_ROLE_PASSWORD"; // password of role DRAVO_USER
// What the database itself expects of SET ROLE: the same setting the host gives the connections it
// opens on that database (the stand-in engine checks the role password per connection).
inline constexpr const char* kEnvServerRolePassword = "ERPHOST_ROLE_PASSWORD";

class TDataModule_Library : public ui::DataModule {
public:
    explicit TDataModule_Library(ui::Component* owner);
    ~TDataModule_Library() override;
    const char* ClassName() const override { return "TDataModule_Library"; }

    TDatabase Database1;
    i18n::LangDispatcher siLangDispatcher_Main;
    i18n::Localizer cxLocalizer;

    // Loads "traducaodevexpress.ini" from the host executable's folder, when it is there.
    void DataModuleCreate();
    // Role, NLS parameters and session company of a connection Database1 opened by itself.
    void Database1AfterConnect(TDatabase& database);

    // The design-time parameter list, with the login taken from the process environment.
    static std::string DesignTimeParams();
};

extern TDataModule_Library* DataModule_Library;

}  // namespace frame
