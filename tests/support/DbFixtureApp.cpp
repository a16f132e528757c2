#include "DbFixture.h"

#include "context/AppContext.h"

// Apart from the rest of the fixture: only the tests of the layers above
// the data layer link what a program context needs.
std::unique_ptr<AppContext> DbFixture::openApp(const QString &user)
{
    auto app = std::make_unique<AppContext>(m_folder->path());
    app->settings.CreateInifile();
    app->SetLoggedInUser(user);
    app->DataModuleCreate();
    app->DMod.LoadData();
    return app;
}
