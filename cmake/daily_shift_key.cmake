# The daily shift's key: to be filled in with its checks.
