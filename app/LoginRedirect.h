#pragma once

class NavigationController;

// An expired session seen by a screen of the sign-in: "请先登录" and a login screen on top of the stack
// (none when the top already is one).
void redirectToLogin(NavigationController* nav);
