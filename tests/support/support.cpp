// Anchor of the test support library; the helpers themselves live in their own files.
