#!/usr/bin/python3
# The LibreOffice automation host: serves the automation layer's line
# protocol on standard input and output with the object model of
# dravo_lo_model.py over a headless office (dravo_lo_office.py), both
# beside this file and byte-compiled there by the build.
#
#   dravo-lo-host.py --folder FOLDER [--dpi N] [--profile-cache CACHE]
#
# FOLDER is a private folder the caller made (the office's profile, its
# pipe and the model's socket live there); CACHE holds the prepared office
# profiles. The office is started first, before UNO and the object model
# are imported, so that its start runs beside those imports.
#
# The office's Python loader loads this same file as the model's component
# (it is then no program): it hands over the model's implementation.
import os
import sys

USAGE = "usage: dravo-lo-host.py --folder FOLDER [--dpi N] [--profile-cache CACHE]\n"


def arguments(argv):
    """(folder, dpi, cache), or None for a wrong command line."""
    folder, dpi, cache = None, 96, None
    while argv:
        if argv[0] == "--folder" and len(argv) > 1:
            folder = argv[1]
        elif argv[0] == "--dpi" and len(argv) > 1 and argv[1].isdigit():
            dpi = int(argv[1])
        elif argv[0] == "--profile-cache" and len(argv) > 1:
            cache = argv[1]
        else:
            return None
        argv = argv[2:]
    return folder, dpi, cache


def run():
    options = arguments(sys.argv[1:])
    if options is None:
        sys.stderr.write(USAGE)
        return 2
    folder, dpi, cache = options
    if not folder or not os.path.isdir(folder):
        sys.stderr.write("dravo-lo-host.py: no private folder\n")
        return 2
    if not (cache and os.path.isabs(cache)):
        cache = None
    import dravo_lo_office
    try:
        process = dravo_lo_office.launch(folder, cache, os.getpid())
    except OSError:
        # Started again with the first object, which then reports it.
        process = None
    # While the office starts: the site's module folders (the host starts
    # this helper without them: Debian's UNO module lies there), what the
    # office's end needs, then UNO and the model.
    if sys.flags.no_site:
        import site
        site.main()
    dravo_lo_office.pipe_names(folder, os.getpid())
    import dravo_lo_model
    return dravo_lo_model.main(folder, dpi, cache, process)


if __name__ == "__main__":
    code = run()
    sys.stdout.flush()
    sys.stderr.flush()
    # The office is gone and every reply was written: nothing is left for
    # the interpreter's own end (the UNO bridge to the ended office least
    # of all).
    os._exit(code)
else:
    # Loaded inside the office: the model module lies beside this file.
    _here = os.path.dirname(os.path.abspath(__file__))
    if _here not in sys.path:
        sys.path.insert(0, _here)
    from dravo_lo_model import g_ImplementationHelper  # noqa: F401
