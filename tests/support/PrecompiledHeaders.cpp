// The test programs' precompiled headers are built with this file, which adds nothing of its own.
