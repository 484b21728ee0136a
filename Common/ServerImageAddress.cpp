#include "ServerImageAddress.h"

#include "BuildSettings.h"

QUrl serverImageAddress(const QString& path)
{
    // TODO(store): go through FunctionManager::fullPathWithUrl once it is in the tree.
    const QUrl base(BuildSettings::serverBaseURL());
    const QUrl full(BuildSettings::serverBaseURL() + path);
    if (!full.isValid() || full.scheme() != base.scheme() || full.host() != base.host() ||
        full.port() != base.port())
        return {};
    return full;
}
