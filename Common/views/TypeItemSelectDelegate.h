#pragma once

// The host of a tab strip: told the index of the tab the user chose (again when it was already chosen).
class TypeItemSelectDelegate
{
public:
    virtual ~TypeItemSelectDelegate() = default;
    virtual void typeItemSelectBack(int index) = 0;
};
