// The resource library holds only compiled resources; this unit gives it a symbol of its own.
int kestrune_resources_anchor = 0;
