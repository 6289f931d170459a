# The object model of the LibreOffice automation host (dravo-lo-host.py
# beside it is the program): serves the automation layer's line protocol
# on standard input and output (one JSON object a line each way) and maps
# the Word, Excel and PowerPoint members the suite calls onto a headless
# office reached through UNO.
#
# The helper's private folder (FOLDER) holds the office's profile, its pipe
# and the model's socket. With a cache folder (CACHE, the user's own, made
# when missing), the profile is a copy of one prepared profile kept there
# for this build of the office, made once by an office run of its own;
# without it, or when the prepared one cannot be had, the office makes a
# fresh profile (and restarts itself once to take it). The office
# (dravo_lo_office.py) is started by the helper before this module is
# imported, in the helper's process group, and ended when the last object
# is released, on Quit, or when the input ends.
# A member that cannot be mapped answers DISP_E_MEMBERNOTFOUND so that the
# caller's fallbacks run.
#
# The object model runs inside the office: once the office is up, the
# helper's program file is loaded there as a Python component (the office's
# own Python loader), which imports this module, is handed the helper's
# standard input and output over a socket in FOLDER and serves the caller
# directly. An office call there costs microseconds, against a round trip
# through the UNO pipe from the helper. When the component cannot be
# loaded, the helper serves the model itself through the pipe.
import json
import os
import socket
import sys
import threading
import time

import uno
import unohelper
from com.sun.star.beans import PropertyValue
from com.sun.star.container import NoSuchElementException
from com.sun.star.lang import XInitialization

MEMBER_NOT_FOUND = -2147352573
DISP_EXCEPTION = -2147352567
TYPE_MISMATCH = -2147352571
HOST_FAILED = -2147467259
HMM_PER_POINT = 2540.0 / 72.0
# The border the office's layout keeps around its pages (284 twips): shape
# rectangles are in layout coordinates, view cursor positions are not.
LAYOUT_BORDER = 501
# Word's value of a property that differs over a range (wdUndefined).
UNDEFINED = 9999999
# Word's paragraph alignments (left, centred, right, justified) and the
# office's ParaAdjust values (LEFT 0, RIGHT 1, BLOCK 2, CENTER 3, STRETCH 4).
WORD_ALIGNMENT = {0: 0, 1: 2, 2: 3, 3: 1, 4: 3}
OFFICE_ALIGNMENT = {0: 0, 1: 3, 2: 1, 3: 2}


class AutoError(Exception):
    def __init__(self, code, text):
        Exception.__init__(self, text)
        self.code = code
        self.text = text


def no_member(obj, member):
    raise AutoError(MEMBER_NOT_FOUND, "%s has no member %s in the LibreOffice host" % (type(obj).__name__, member))


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def points(hmm):
    return float(hmm) / HMM_PER_POINT


# Values on the wire.
class Obj:
    """An object handed to the caller: members by name. With the object go
    the values of the gets it offers (cheap ones that no mapped member
    changes) and the names of its puts that change nothing: the caller
    answers those itself."""
    INERT = ()

    def offers(self):
        """(member, arguments, value) of the gets answered with the object."""
        return ()

    def offered_objects(self):
        """(member, arguments, object) of the gets returning objects that
        are offered with the object (each with its own offers)."""
        return ()

    # Members among the offered objects' that the caller calls (methods
    # that change nothing): the offer answers those calls too.
    OFFERED_CALLS = ()
    # So among the offered values' (methods that write no argument back).
    OFFERED_VALUE_CALLS = ()

    def member(self, op, name, args):
        fn = getattr(self, "%s_%s" % (op, name), None)
        if fn is None and op == "call":
            fn = getattr(self, "get_" + name, None)
        if fn is None and op == "get":
            fn = getattr(self, "call_" + name, None)
        if fn is None:
            no_member(self, name)
        return fn(*args)


def arg_value(a):
    t = a.get("t")
    if t in ("empty", "missing"):
        return None
    v = a.get("v")
    if t == "bool":
        return v == -1
    return v


# An optional argument left out, as an offer's argument.
MISSING = object()


def wire(value):
    if value is None:
        return {"t": "empty"}
    if value is MISSING:
        return {"t": "missing"}
    if isinstance(value, bool):
        return {"t": "bool", "v": -1 if value else 0}
    if isinstance(value, int):
        if -2 ** 31 <= value < 2 ** 31:
            return {"t": "i4", "v": value}
        return {"t": "r8", "v": float(value)}
    if isinstance(value, float):
        return {"t": "r8", "v": value}
    if isinstance(value, str):
        return {"t": "bstr", "v": value}
    if isinstance(value, Obj):
        return {"t": "obj", "v": SERVER.handle(value)}
    raise AutoError(TYPE_MISMATCH, "no wire form for " + type(value).__name__)


def want_int(v, default=None):
    if v is None:
        if default is None:
            raise AutoError(TYPE_MISMATCH, "an integer argument is missing")
        return default
    if isinstance(v, bool):
        return -1 if v else 0
    if isinstance(v, (int, float)):
        return int(v)
    if isinstance(v, str) and v.strip().lstrip("-").isdigit():
        return int(v)
    raise AutoError(TYPE_MISMATCH, "an integer argument was expected")


def office_module():
    """The office's start and end (dravo_lo_office.py beside this file): the
    helper imported it before this module; inside the office, where the
    model needs none of it, it is never imported."""
    import dravo_lo_office
    return dravo_lo_office


# The documents loaded read-only, and those of them the caller closed that
# are still open in the office.
READ_ONLY = []
CLOSING = []


def close_document(doc):
    """A document the caller closed: one loaded read-only stays open in the
    office until the office is asked for anything else (`close_pending`),
    or goes with the office when the caller quits next, as the print
    filters do. Any call into the office waits for the office's own work
    after a print (tens of milliseconds), and closing such a document
    changes nothing (it holds no lock file and is closed unsaved). Any
    other document is closed at once."""
    for k, loaded in enumerate(READ_ONLY):
        if loaded is doc:
            del READ_ONLY[k]
            CLOSING.append(doc)
            return
    try:
        doc.close(True)
    except Exception:
        pass


def close_pending():
    while CLOSING:
        try:
            CLOSING.pop().close(True)
        except Exception:
            pass


def leaves_closed(request):
    """True for a request that the closed documents may stay open for: the
    document counts, releases and Quit, which the office is not asked for."""
    op, member = request.get("op"), request.get("member")
    return (op == "release" or (op == "get" and member in ("Documents", "Workbooks", "Presentations", "Count"))
            or (op == "call" and member == "Quit"))


class Office:
    """The headless office of this helper: started here and reached through
    the UNO pipe, or (inside the office) the office this code runs in."""
    def __init__(self, folder, context=None):
        self.folder = folder
        self.process = None
        self.desktop = None
        self.services = None
        self.context = context
        self.inside = context is not None
        self.control = None
        # The folder of the prepared profiles (None: a fresh profile).
        self.profile_cache = None
        # The document loaded ahead: (URL, read-only, document).
        self.preloaded = None

    def start(self):
        """The office reached: its component context (the desktop is made
        on first use, `office_desktop`: the model handed into the office
        makes its own, so the helper then needs none)."""
        if self.context is not None:
            return
        # The helper started the office before it imported this module;
        # an office that did not come up is started again here.
        if self.process is None:
            self.process = office_module().launch(self.folder, self.profile_cache, os.getpid())
        pipe = office_module().pipe_name(os.getpid())
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + 90
        # The pipe is looked for again when its entry is made or the office
        # ended; right after the entry is made the office may not listen
        # yet (it is retried every 2 ms for 50 ms then), and every 100 ms
        # in case an event was missed.
        watch = office_module().PipeWatch(os.getpid(), self.process)
        quick = 0
        restarted = False
        try:
            while True:
                try:
                    self.context = resolver.resolve(
                        "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                    break
                except Exception:
                    left = deadline - time.monotonic()
                    if self.process.poll() in office_module().RESTART_STATUSES and not restarted:
                        # The office program asked its launcher for a
                        # restart: started again through the launcher.
                        restarted = True
                        watch.close()
                        try:
                            self.process = office_module().launch(self.folder, self.profile_cache, os.getpid(),
                                                                  again=True)
                        except OSError:
                            self.process = None
                            self.stop()
                            raise AutoError(HOST_FAILED, "the office did not start")
                        watch = office_module().PipeWatch(os.getpid(), self.process)
                        continue
                    if self.process.poll() is not None or left <= 0:
                        self.stop()
                        raise AutoError(HOST_FAILED, "the office did not start")
                    if quick > 0:
                        quick -= 1
                        time.sleep(0.002)
                    elif watch.wait(min(left, 0.1)):
                        quick = 25
        finally:
            # Closing an inotify descriptor waits for the kernel's grace
            # period (up to tens of milliseconds on a busy machine): it is
            # closed beside the first object's steps.
            threading.Thread(target=watch.close, name="dravo-pipe-watch-close", daemon=True).start()

    def office_desktop(self):
        self.start()
        if self.desktop is None:
            self.desktop = self.office_services().createInstanceWithContext(
                "com.sun.star.frame.Desktop", self.context)
        return self.desktop

    def office_services(self):
        """The office's service manager, fetched once: each fetch through
        the pipe wraps a new proxy (some ten exchanges with the office)."""
        self.start()
        if self.services is None:
            self.services = self.context.ServiceManager
        return self.services

    def load(self, path, read_only, hidden=True):
        desktop = self.office_desktop()
        if not os.path.isabs(path) or not os.path.isfile(path):
            raise AutoError(DISP_EXCEPTION, "no such document: " + path)
        url = uno.systemPathToFileUrl(path)
        # The document loaded ahead (`preload`; inside the office, by the
        # helper while this model started): taken, not loaded again.
        doc = self.preloaded_document(desktop, url, read_only)
        if doc is not None:
            if read_only:
                READ_ONLY.append(doc)
            return doc
        args = (prop("Hidden", hidden), prop("ReadOnly", read_only), prop("MacroExecutionMode", 0),
                prop("UpdateDocMode", 0))
        try:
            doc = desktop.loadComponentFromURL(url, "_blank", 0, args)
        except Exception as e:
            raise AutoError(DISP_EXCEPTION, "cannot open %s: %s" % (path, e))
        if doc is None:
            raise AutoError(DISP_EXCEPTION, "cannot open " + path)
        if read_only:
            READ_ONLY.append(doc)
        return doc

    def preload(self, server, request):
        """Loads the document of an Open request ahead, as `load` would,
        while the model starts inside the office: the model then takes it
        for the request. Whatever fails here is left to the request."""
        self.preloaded = None
        try:
            entry = server.objects.get(request.get("object", 0))
            args = [arg_value(a) for a in request.get("args", [])]
            # The positions of the file name and the read-only flag.
            place = {WordDocuments: 2, ExcelWorkbooks: 2, PowerPointPresentations: 1}.get(type(entry[0]) if entry else None)
            path = args[0] if args else None
            if place is None or not isinstance(path, str) or not os.path.isabs(path) or not os.path.isfile(path):
                return
            read_only = True if len(args) <= place or args[place] is None else bool(args[place])
            url = uno.systemPathToFileUrl(path)
            doc = self.office_desktop().loadComponentFromURL(
                url, "_blank", 0, (prop("Hidden", True), prop("ReadOnly", read_only), prop("MacroExecutionMode", 0),
                                   prop("UpdateDocMode", 0)))
            if doc is not None:
                self.preloaded = (url, read_only, doc)
        except Exception:
            self.preloaded = None

    def preloaded_document(self, desktop, url, read_only):
        """The document loaded ahead for this load, once: this process's
        own (`preload`), or inside the office the one the helper loaded and
        handed over with the requests."""
        found, self.preloaded = self.preloaded, None
        if found is None:
            return None
        if not self.inside:
            return found[2] if found[:2] == (url, read_only) else None
        if found[:2] != (url, read_only):
            return None
        try:
            components = desktop.getComponents().createEnumeration()
            while components.hasMoreElements():
                doc = components.nextElement()
                if doc.getURL() == url and bool(doc.isReadonly()) == read_only:
                    return doc
        except Exception:
            pass
        return None

    def prepare_model(self, dpi, create=None):
        """Loads the object model inside the office and connects to it (it
        runs beside the requests this process serves through the pipe
        meanwhile); False when the model could not be loaded (this process
        then serves the model through the pipe)."""
        path = os.path.join(self.folder, "model-%d" % os.getpid())
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        control = None
        try:
            listener.bind(path)
            listener.listen(1)
            listener.settimeout(30)
            if create is None:
                create = self.office_services().createInstanceWithContext
            loader = create("com.sun.star.loader.Python", self.context)
            factory = loader.activate(MODEL_IMPLEMENTATION, "", uno.systemPathToFileUrl(COMPONENT_FILE), None)
            factory.createInstanceWithArgumentsAndContext((path, self.folder, dpi), self.context)
            control, _ = listener.accept()
            control.settimeout(30)
        except Exception:
            if control is not None:
                control.close()
            return False
        finally:
            listener.close()
            try:
                os.unlink(path)
            except OSError:
                pass
        self.control = control
        return True

    def hand_over(self, served, first):
        """Hands the caller's socket to the model that `prepare_model`
        connected, with the requests this process served already (`served`,
        lines the model serves again without answering, so that it holds
        the same objects under the same handles) and the request to answer
        first. An AutoError when the hand-over failed."""
        control, self.control = self.control, None
        try:
            header = b"%d" % len(served)
            if self.preloaded is not None:
                url, read_only, _ = self.preloaded
                header += b" %d %s" % (read_only, url.encode("utf-8"))
            socket.send_fds(control, [header + b"\n" + served + first], [0])
            if control.recv(1) != b"+":
                raise OSError("no answer")
        except OSError:
            control.close()
            raise AutoError(HOST_FAILED, "the office's object model did not take the requests")
        control.settimeout(None)
        self.control = control
        # The caller's socket stays open in the office only: when the model
        # ends, the caller sees its end.
        null = os.open(os.devnull, os.O_RDWR)
        os.dup2(null, 0)
        os.dup2(null, 1)
        os.close(null)
        return True

    def wait_model(self):
        """Until the model inside the office has ended (or the office)."""
        try:
            self.control.recv(1)
        except OSError:
            pass

    def stop(self):
        if self.control is not None:
            self.control.close()
            self.control = None
        if self.inside:
            # The helper ends the office.
            return
        if self.context is not None:
            try:
                desktop = self.office_desktop()
                components = desktop.getComponents().createEnumeration()
                while components.hasMoreElements():
                    try:
                        components.nextElement().close(True)
                    except Exception:
                        pass
                desktop.terminate()
            except Exception:
                pass
        self.desktop = None
        self.services = None
        self.context = None
        if self.process is not None:
            try:
                office_module().wait_for_end(self.process, 10)
            except Exception:
                self.process.kill()
                self.process.wait()
            self.process = None

    def end(self):
        """The helper's last step: the office ended at once when the helper
        leads its process group (nothing the caller asked for waits on the
        office's orderly end: its documents are closed unsaved, its profile
        is thrown away), else in order."""
        if self.control is not None:
            self.control.close()
            self.control = None
        if not self.inside and self.process is not None:
            if office_module().end_at_once(self.process, self.folder):
                self.desktop = None
                self.services = None
                self.context = None
                self.process = None
                return
        self.stop()


# ----------------------------------------------------------------- PDF export
def export_pdf(doc, path, first=None, last=None, selection=None):
    """The document as a PDF (pages first..last when given, of the selection
    when given: a sheet); the path."""
    filters = {"text": "writer_pdf_Export", "calc": "calc_pdf_Export", "impress": "impress_pdf_Export"}
    kind = ("text" if doc.supportsService("com.sun.star.text.TextDocument") else
            "calc" if doc.supportsService("com.sun.star.sheet.SpreadsheetDocument") else "impress")
    data = []
    if first is not None and first > 0:
        data.append(prop("PageRange", "%d-%d" % (first, last if last and last >= first else first)))
    if selection is not None:
        data.append(prop("Selection", selection))
    args = [prop("FilterName", filters[kind]), prop("Overwrite", True)]
    if data:
        args.append(prop("FilterData", uno.Any("[]com.sun.star.beans.PropertyValue", tuple(data))))
    try:
        doc.storeToURL(uno.systemPathToFileUrl(path), tuple(args))
    except Exception as e:
        raise AutoError(DISP_EXCEPTION, "the PDF export failed: %s" % e)
    return path


class Printing:
    """PrintOut: a PDF export. Printed to a file, the PDF becomes PostScript
    there (Ghostscript's ps2write) and the reply is empty; else the reply is
    the PDF's path, which the automation layer submits to the queue of the
    active printer through the print layer."""
    counter = 0

    @staticmethod
    def out(doc, first=None, last=None, to_file=None, selection=None):
        Printing.counter += 1
        path = os.path.join(SERVER.office.folder, "print-%d.pdf" % Printing.counter)
        if to_file is not None and (not isinstance(to_file, str) or not os.path.isabs(to_file)):
            raise AutoError(DISP_EXCEPTION, "the print file needs an absolute path")
        export_pdf(doc, path, first, last, selection)
        if to_file is None:
            return path
        import subprocess
        try:
            done = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ps2write",
                                   "-sOutputFile=" + to_file.replace("%", "%%"), path],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=300).returncode
        except Exception:
            done = -1
        finally:
            os.unlink(path)
        if done != 0:
            raise AutoError(DISP_EXCEPTION, "the PostScript file could not be written")
        return None


def page_range(first, last):
    return (want_int(first, 0) if first is not None else None,
            want_int(last, 0) if last is not None else None)


# ------------------------------------------------------------------- Writer
class TextLayout:
    """Positions through the view cursor of a loaded text document. The
    document is read-only, so what is measured once holds: page origins and
    page styles by name, and the places of the ranges measured last."""
    def __init__(self, doc):
        self.doc = doc
        self.controller = doc.getCurrentController()
        self.view = self.controller.getViewCursor()
        self.pages = {}
        self.styles = {}
        self.style_objects = {}
        self.style_columns = {}
        # Page styles' sizes and margins in points, by name.
        self.style_sizes = {}
        self.last = None
        # The places of the starts and ends measured last (the document is
        # read-only: a point stays where it was measured), by the range
        # they are the start or end of and with what was read at the view
        # cursor there when asked (a line's height, the page style's name;
        # else None): (id(range), end) -> [range, place, height, style name].
        self.kept = {}
        # Ranges whose start or end is by construction another range's (a
        # paragraph's first character begins where the paragraph does, its
        # last one ends where it ends): id(range) -> (range, the range whose
        # start it shares or None, the range whose end it shares or None).
        self.same_points = {}
        # The kept place the view cursor was left at, None after a move
        # elsewhere.
        self.at = None
        # The caller was seen asking a range's rectangle: an end measured
        # reads what a rectangle reads there too, so that rectangles of
        # ranges measured can be offered.
        self.rectangles = False

    def page_of(self, point):
        self.at = None
        self.view.gotoRange(point, False)
        return self.view.getPage()

    def visit(self, rng, end):
        """The view cursor to the range's start or end: over the range and
        collapsed, which spares making a text point (an office object)."""
        self.at = None
        try:
            self.view.gotoRange(rng, False)
            if end:
                self.view.collapseToEnd()
            else:
                self.view.collapseToStart()
        except Exception:
            self.view.gotoRange(rng.getEnd() if end else rng.getStart(), False)

    def page_at(self, rng, end):
        """The page of the range's start or end (the end's with its place,
        which a rectangle of the range then reuses)."""
        if end:
            return self.end_place(rng)[0]
        self.visit(rng, end)
        return self.view.getPage()

    def page_style(self, name=None):
        """(left, top, right, bottom) of the text area of the page style at
        the view cursor (or of that name), from the page's top left."""
        if name is None:
            name = self.view.PageStyleName
        found = self.styles.get(name)
        if found is None:
            style = self.style_object(name)
            found = (style.LeftMargin, style.TopMargin, style.Width - style.RightMargin,
                     style.Height - style.BottomMargin)
            self.styles[name] = found
        return found

    def style_object(self, name):
        """The page style of that name (looked up once)."""
        style = self.style_objects.get(name)
        if style is None:
            style = self.doc.getStyleFamilies().getByName("PageStyles").getByName(name)
            self.style_objects[name] = style
        return style

    def page_columns(self, name):
        """The text columns of the page style of that name, None without
        columns (looked up once)."""
        if name not in self.style_columns:
            columns = self.style_object(name).TextColumns
            self.style_columns[name] = columns if columns is not None and columns.getColumnCount() >= 2 else None
        return self.style_columns[name]

    def page_origin(self, page):
        """The top left of a page in the view's coordinates (1/100 mm): the
        first line of the page lies the top margin below it, and the space
        above that line's paragraph when the page begins with one. Moves the
        view cursor the first time a page is asked for."""
        if page in self.pages:
            return self.pages[page]
        self.at = None
        self.view.jumpToPage(page)
        self.view.jumpToStartOfPage()
        at = self.view.getPosition()
        left, top, _, _ = self.page_style()
        above = 0
        try:
            cursor = self.view.getText().createTextCursorByRange(self.view.getStart())
            if cursor.isStartOfParagraph():
                above = cursor.ParaTopMargin
        except Exception:
            pass
        origin = (at.X - left, at.Y - top - above)
        self.pages[page] = origin
        return origin

    def place(self, rng, end=False):
        """Page and position (points from the page's top left) of the
        range's start or end; the view cursor is left there."""
        self.visit(rng, end)
        page = self.view.getPage()
        at = self.view.getPosition()
        if page not in self.pages:
            self.page_origin(page)
            self.visit(rng, end)
        origin = self.pages[page]
        return page, points(at.X - origin[0]), points(at.Y - origin[1])

    def share_points(self, rng, start_of=None, end_of=None):
        """rng begins where start_of does, or ends where end_of does: the
        place measured for one serves the other."""
        if len(self.same_points) >= POINTS_KEPT:
            self.same_points.pop(next(iter(self.same_points)))
        self.same_points[id(rng)] = (rng, start_of, end_of)

    def point_of(self, rng, end):
        """The range whose start (or end) is the place kept for rng's."""
        shared = self.same_points.get(id(rng))
        if shared is not None and shared[0] is rng:
            other = shared[2] if end else shared[1]
            if other is not None:
                return other
        return rng

    def point(self, rng, end, height=False, style=False):
        """[range, place, height, style name] of the range's start or end:
        the one kept, else measured (the view cursor is left there); the
        line's height and the page style's name at the view cursor there
        are read when asked (a later rectangle of the range, or its page
        setup, reads them), or when this place is another range's too
        (whose rectangle may read them)."""
        key = self.point_of(rng, end)
        kept = self.kept.get((id(key), end))
        if kept is None or kept[0] is not key:
            kept = [key, self.place(rng, end), None, None]
            if len(self.kept) >= POINTS_KEPT:
                self.kept.pop(next(iter(self.kept)))
            self.kept[(id(key), end)] = kept
            self.at = kept
            if key is not rng:
                height = style = True
        elif ((height and kept[2] is None) or (style and kept[3] is None)) and self.at is not kept:
            # Read where it was not: the view cursor goes there once more.
            self.visit(rng, end)
            self.at = kept
            height = style = True
        if height and kept[2] is None:
            try:
                kept[2] = float(self.view.CharHeight)
            except Exception:
                kept[2] = 12.0
        if style and kept[3] is None:
            kept[3] = self.view.PageStyleName
        return kept

    def start_place(self, rng):
        """place() of the range's start, once for the ranges measured last."""
        if self.last is not None and self.last[0] is rng:
            return self.last[1]
        found = self.point(rng, False)[1]
        self.last = (rng, found)
        return found

    def end_place(self, rng):
        """place() of the range's end, once for the ranges measured last."""
        return self.point(rng, True, self.rectangles, self.rectangles)[1]

    def known_box(self, rng):
        """box() of a range whose start and end are kept with what a
        rectangle reads at the end, None for another (which box() would
        measure): no move of the view cursor."""
        start, end = self.point_of(rng, False), self.point_of(rng, True)
        s = self.kept.get((id(start), False))
        e = self.kept.get((id(end), True))
        if s is None or s[0] is not start or e is None or e[0] is not end or e[2] is None or e[3] is None:
            return None
        return self.box(rng)

    def start_style(self, rng):
        """The name of the page style where the range starts (its place
        measured with it)."""
        return self.point(rng, False, style=True)[3]

    def forget_places(self):
        """After an edit: the lines may have moved."""
        self.last = None
        self.kept.clear()

    def line_height(self):
        """The height of a line at the view cursor."""
        try:
            size = float(self.view.CharHeight)
        except Exception:
            size = 12.0
        return size * 1.3

    def box(self, rng):
        """The rectangle of a range in points: (page, left, top, right, bottom).
        Over lines it spans the text area's width, or in text columns the
        columns from the start's to the end's."""
        page, x0, y0 = self.start_place(rng)
        _, (page1, x1, y1), size, style = self.point(rng, True, True, True)
        # What the view cursor reads at the end: its line's height and page
        # style.
        height = size * 1.3
        if page1 != page or abs(y1 - y0) > 1:
            left, _, right, bottom = self.page_style(style)
            left, right = points(left), points(right)
            spans = column_spans(rng, self, style)
            if spans:
                first = nearest_column(spans, x0)
                last = nearest_column(spans, x1) if page1 == page else spans[-1]
                left, right = first[0], max(last[1], first[1])
                if page1 == page and last is not first:
                    # Into the next column: the first part runs down the column.
                    bottom = points(self.page_style(style)[3])
                    return page, min(x0, left), y0, max(x1, right), bottom
            left = min(x0, left)
            right = max(x1, right)
            bottom = (y1 if page1 == page else points(bottom)) + height
            return page, left, y0, right, max(bottom, y0 + height)
        return page, min(x0, x1), y0, max(x0, x1), y0 + height


# The most places kept (the starts of one reply's offered selections and
# more), and the most ranges known to share a start or end with another.
POINTS_KEPT = 512


def text_columns_of(rng, layout, style=None):
    """(columns, left, width) of the text columns a range flows in: its
    section's (the innermost one with columns), else its page style's (the
    one at the view cursor, or of that name); the width in 1/100 mm. None
    without columns."""
    section = None
    try:
        section = rng.TextSection
    except Exception:
        section = None
    if style is None:
        style = layout.view.PageStyleName
    left, _, right, _ = layout.page_style(style)
    while section is not None:
        columns = section.TextColumns
        if columns is not None and columns.getColumnCount() >= 2:
            inner = section
            margin_left, margin_right = 0, 0
            while inner is not None:
                margin_left += inner.SectionLeftMargin
                margin_right += inner.SectionRightMargin
                inner = inner.ParentSection
            return columns, left + margin_left, right - left - margin_left - margin_right
        section = section.ParentSection
    columns = layout.page_columns(style)
    if columns is not None:
        return columns, left, right - left
    return None


def column_widths(columns, width):
    """(width, space after) of each column in points, as Word gives them:
    the text width of the column and the gap to the next one."""
    found = []
    items = columns.getColumns()
    reference = columns.ReferenceValue or sum(c.Width for c in items) or 1
    for k, c in enumerate(items):
        share = float(width) * c.Width / reference
        after = c.RightMargin + (items[k + 1].LeftMargin if k + 1 < len(items) else 0)
        found.append((points(share - c.LeftMargin - c.RightMargin), points(after) if k + 1 < len(items) else 0.0))
    return found


def column_spans(rng, layout, style=None):
    """(left, right) of each text column the range flows in, in points from
    the page's left; empty without columns."""
    try:
        found = text_columns_of(rng, layout, style)
    except Exception:
        return []
    if found is None:
        return []
    columns, left, width = found
    spans = []
    x = float(left)
    for c in columns.getColumns():
        share = float(width) * c.Width / (columns.ReferenceValue or 1)
        spans.append((points(x + c.LeftMargin), points(x + share - c.RightMargin)))
        x += share
    return spans


def nearest_column(spans, x):
    return min(spans, key=lambda s: 0 if s[0] - 1 <= x <= s[1] + 1 else min(abs(x - s[0]), abs(x - s[1])))


def offset_of(text, point):
    cursor = text.createTextCursor()
    cursor.gotoStart(False)
    try:
        cursor.gotoRange(point, True)
    except Exception:
        return 0
    return len(cursor.getString())


class WordApp(Obj):
    def __init__(self):
        self.visible = False
        self.printer = ""
        self.docs = []
        self.selection_of = None
        self.quit = False

    def get_Version(self):
        return "16.0"

    def get_Name(self):
        return "Microsoft Word"

    def get_Visible(self):
        return self.visible

    def put_Visible(self, v):
        self.visible = bool(v)

    def put_DisplayAlerts(self, v):
        pass

    def put_ScreenUpdating(self, v):
        pass

    def get_ActivePrinter(self):
        return self.printer

    def put_ActivePrinter(self, v):
        self.printer = v or ""

    def get_Documents(self):
        return WordDocuments(self)

    def get_ActiveDocument(self):
        live = [d for d in self.docs if d.doc is not None]
        if not live:
            raise AutoError(DISP_EXCEPTION, "no document is open")
        return live[-1]

    def get_Selection(self):
        document = self.get_ActiveDocument()
        if document.selection is None:
            document.selection = WordSelection(document)
        return document.selection

    def offered_objects(self):
        # The selection of the active document: the passes ask for it after
        # each move, and a move gives its values afresh. Given afresh when a
        # document opens or closes.
        if not any(d.doc is not None for d in self.docs):
            return ()
        return (("Selection", (), self.get_Selection()),)

    def close_all(self):
        for d in self.docs:
            d.close()

    def call_Quit(self, *args):
        self.close_all()
        SERVER.office.stop()
        self.quit = True


class WordDocuments(Obj):
    def __init__(self, app):
        self.app = app

    def get_Count(self):
        return len([d for d in self.app.docs if d.doc is not None])

    def call_Item(self, index):
        live = [d for d in self.app.docs if d.doc is not None]
        i = want_int(index)
        if i < 1 or i > len(live):
            raise AutoError(DISP_EXCEPTION, "no document %d" % i)
        return live[i - 1]

    def call_Open(self, filename=None, confirm=None, read_only=None, *rest):
        if not isinstance(filename, str):
            raise AutoError(TYPE_MISMATCH, "Open needs a file name")
        doc = SERVER.office.load(filename, True if read_only is None else bool(read_only))
        if not doc.supportsService("com.sun.star.text.TextDocument"):
            doc.close(True)
            raise AutoError(DISP_EXCEPTION, "not a text document: " + filename)
        d = WordDocument(self.app, doc, filename)
        self.app.docs.append(d)
        AFRESH.append(self.app)
        return d


class WordDocument(Obj):
    def __init__(self, app, doc, path):
        self.app = app
        self.doc = doc
        self.path = path
        self.layout = TextLayout(doc)
        self.paragraph_list = None
        self.link_list = None
        self.embedded = None
        self.selected = None
        self.selected_single = False
        self.selected_paged = False
        self.selected_measure = True
        # What the caller was seen reading of each paragraph ("ends": a
        # range's first and last characters, "page setup": a paragraph
        # range's page setup, "format": a paragraph's format): from then on
        # it comes along, offered.
        self.reads = set()
        # The selection object (one a document) and the count of the moves
        # of the selection and of the edits that can move what it measures.
        self.selection = None
        self.selection_moves = 0
        self.saved_alignments = []
        self.markers = 0
        self.window = None

    def live(self):
        if self.doc is None:
            raise AutoError(DISP_EXCEPTION, "the document is closed")
        return self.doc

    def select(self, rng, single, paged=None, measure=True):
        """The selection becomes the range. single: it lies in one
        paragraph; paged: the callers always ask its page, so the page is
        measured with its place (a character, a link, a shape's anchor, a
        bookmark); measure: the callers read its place (not a table's)."""
        self.selected = rng
        self.selected_single = single
        self.selected_paged = single if paged is None else paged
        self.selected_measure = measure
        self.moved()

    def moved(self):
        """The selection, or the layout under it, changed: what its object
        offered is given afresh with the reply."""
        self.selection_moves += 1
        if self.selection is not None and self not in MOVED:
            MOVED.append(self)

    def close(self):
        if self.doc is not None:
            close_document(self.doc)
            # Another document's selection is the application's now.
            AFRESH.append(self.app)
        self.doc = None

    def get_Application(self):
        return self.app

    # The printer of its application, which the layer asks for when it
    # prints the document's export.
    def get_ActivePrinter(self):
        return self.app.printer

    def get_Path(self):
        return os.path.dirname(self.path)

    def get_Name(self):
        return os.path.basename(self.path)

    def get_FullName(self):
        return self.path

    def get_Saved(self):
        return True

    def put_Saved(self, v):
        pass

    def call_Close(self, *args):
        self.close()

    def get_ActiveWindow(self):
        # One window a document, so that rectangles can be offered for the
        # one the caller holds.
        self.live()
        if self.window is None:
            self.window = WordWindow(self)
        return self.window

    def paragraphs(self):
        if self.paragraph_list is None:
            found = []
            # Without tables the text's elements are all paragraphs: each is
            # taken with one office call instead of three (the end is told
            # by the enumeration's exception).
            try:
                tables = self.live().getTextTables().getCount() > 0
            except AutoError:
                raise
            except Exception:
                tables = True

            def walk(text, in_table):
                e = text.createEnumeration()
                if not tables:
                    try:
                        while True:
                            found.append((e.nextElement(), in_table))
                    except NoSuchElementException:
                        return
                while e.hasMoreElements():
                    element = e.nextElement()
                    # One call tells a table from a paragraph.
                    kind = element.getImplementationName()
                    if kind == "SwXTextTable":
                        for name in element.getCellNames():
                            walk(element.getCellByName(name), True)
                    elif kind == "SwXParagraph":
                        found.append((element, in_table))
            walk(self.live().getText(), False)
            self.paragraph_list = found
        return self.paragraph_list

    def get_Paragraphs(self):
        return WordParagraphs(self)

    def has_embedded_objects(self):
        """Whether the document holds embedded objects (formulas among
        them): asked once, the document being read-only."""
        if self.embedded is None:
            try:
                self.embedded = self.live().getEmbeddedObjects().getCount() > 0
            except AutoError:
                raise
            except Exception:
                self.embedded = True
        return self.embedded

    def get_Content(self):
        text = self.live().getText()
        cursor = text.createTextCursor()
        cursor.gotoStart(False)
        cursor.gotoEnd(True)
        return WordRange(self, cursor)

    def call_Range(self, *args):
        return self.get_Content()

    def links(self):
        if self.link_list is None:
            found = []
            for paragraph, _ in self.paragraphs():
                e = paragraph.createEnumeration()
                current = None
                while e.hasMoreElements():
                    portion = e.nextElement()
                    url = ""
                    try:
                        url = portion.HyperLinkURL or ""
                    except Exception:
                        pass
                    if url and current is not None and current[0] == url:
                        current[2] = portion
                    elif url:
                        current = [url, portion, portion]
                        found.append(current)
                    else:
                        current = None
            self.link_list = found
        return self.link_list

    def get_Hyperlinks(self):
        return WordHyperlinks(self)

    def get_Bookmarks(self):
        return WordBookmarks(self)

    def get_Fields(self):
        return WordFields(self)

    def get_Tables(self):
        return WordTables(self)

    def get_PageSetup(self):
        return WordPageSetup(self)

    def get_Shapes(self):
        return WordShapes(self)

    def get_BuiltInDocumentProperties(self):
        return WordProperties(self)

    def call_PrintOut(self, background=None, append=None, rng=None, output=None, first=None, last=None,
                      item=None, copies=None, pages=None, page_type=None, to_file=None, *rest):
        f, t = page_range(first, last)
        return Printing.out(self.live(), f, t, output if to_file else None)


class WordWindow(Obj):
    INERT = ("DocumentMap", "WindowState")

    def __init__(self, document):
        self.document = document

    def offers(self):
        return (("DocumentMap", (), False), ("WindowState", (), 0))

    def get_View(self):
        return WordView()

    def get_DocumentMap(self):
        return False

    def put_DocumentMap(self, v):
        pass

    def get_WindowState(self):
        return 0

    def put_WindowState(self, v):
        pass

    def call_GetPoint(self, left=None, top=None, width=None, height=None, target=None):
        if isinstance(target, Obj) and hasattr(target, "box"):
            box = target.box()
        elif isinstance(target, Obj) and hasattr(target, "text_range"):
            if isinstance(target, WordRange):
                self.document.layout.rectangles = True
            box = self.document.layout.box(target.text_range())
        else:
            raise AutoError(TYPE_MISMATCH, "GetPoint needs a range or a shape")
        return OutArgs(None, self.pixels(target, box))

    def pixels(self, target, box):
        """The four arguments GetPoint writes for the target's box."""
        _, x0, y0, x1, y1 = box
        if hasattr(target, "space_above"):
            # A paragraph's rectangle begins above its first line by its
            # space before, as Word's does.
            y0 -= target.space_above()
        scale = SERVER.dpi / 72.0
        return {0: int(round(x0 * scale)), 1: int(round(y0 * scale)),
                2: int(round((x1 - x0) * scale)), 3: int(round((y1 - y0) * scale))}


class WordView(Obj):
    INERT = ("Type",)

    def offers(self):
        return (("Type", (), 3),)

    def get_Type(self):
        return 3

    def put_Type(self, v):
        pass

    def get_Zoom(self):
        return WordZoom()


class WordZoom(Obj):
    INERT = ("Percentage",)

    def offers(self):
        return (("Percentage", (), 100),)

    def get_Percentage(self):
        return 100

    def put_Percentage(self, v):
        pass


class WordParagraphs(Obj):
    # single: the range lies inside one paragraph (a link's, a character's).
    def __init__(self, document, within=None, single=False):
        self.document = document
        self.within = within
        self.single = single

    def offers(self):
        return (("Count", (), 1),) if self.single else ()

    def items(self):
        if self.within is None:
            return self.document.paragraphs()
        e = self.within.createEnumeration()
        found = []
        while e.hasMoreElements():
            found.append((e.nextElement(), False))
        return found

    def get_Count(self):
        if self.single:
            return 1
        if self.within is not None:
            # A range inside one paragraph, as links and characters are.
            try:
                cursor = self.within.getText().createTextCursorByRange(self.within.getStart())
                cursor.gotoEndOfParagraph(False)
                if self.within.getText().compareRegionEnds(cursor, self.within) <= 0:
                    return 1
            except Exception:
                pass
        return len(self.items())

    def call_Item(self, index):
        items = self.items()
        i = want_int(index)
        if i < 1 or i > len(items):
            raise AutoError(DISP_EXCEPTION, "no paragraph %d" % i)
        return WordParagraph(self.document, i - 1) if self.within is None else WordParagraph(self.document, None, items[i - 1][0])

    def get_First(self):
        return self.call_Item(1)

    def get_Last(self):
        return self.call_Item(len(self.items()))

    def get_Alignment(self):
        found = set(WORD_ALIGNMENT.get(int(p.ParaAdjust), 0) for p, _ in self.items())
        return found.pop() if len(found) == 1 else UNDEFINED

    def put_Alignment(self, value):
        """Every paragraph's alignment. The first put keeps what each
        paragraph had, and putting back the alignment it had restores it
        exactly (the office has more kinds than Word names); so does putting
        the mixed value."""
        v = want_int(value)
        if v not in OFFICE_ALIGNMENT and v != UNDEFINED:
            raise AutoError(DISP_EXCEPTION, "no paragraph alignment %d" % v)
        try:
            self.put_each(v)
        finally:
            self.document.layout.forget_places()
            # An edit: what was offered of paragraphs may have changed, and
            # the lines may have moved under the selection.
            EDITED.append(self.document)
            self.document.moved()
        return None

    def put_each(self, v):
        saved = self.document.saved_alignments
        for p, _ in self.items():
            key = p
            original = None
            for k, entry in saved:
                if k == key:
                    original = entry
            if original is None:
                original = (p.ParaAdjust, p.ParaLastLineAdjust)
                saved.append((key, original))
            if v == UNDEFINED or WORD_ALIGNMENT.get(int(original[0]), 0) == v:
                p.ParaAdjust, p.ParaLastLineAdjust = original
            else:
                p.ParaAdjust = OFFICE_ALIGNMENT[v]


class WordParagraph(Obj):
    def __init__(self, document, index, element=None):
        self.document = document
        self.index = index
        self.element = element if element is not None else document.paragraphs()[index][0]
        self.in_table = document.paragraphs()[index][1] if index is not None else False
        self.level = None

    def offers(self):
        return (("OutlineLevel", (), self.get_OutlineLevel()),)

    def get_Range(self):
        heading = self.index is not None and self.get_OutlineLevel() <= 9
        if heading:
            self.document.reads.add("heading range")
        elif self.index is not None:
            self.document.reads.add("paragraph range")
        return WordRange(self.document, self.element, self.in_table, "\r", heading=heading)

    def get_OutlineLevel(self):
        # The document is read-only: the level stays as read.
        if self.level is None:
            self.level = self.outline_level()
        return self.level

    def outline_level(self):
        level = int(self.element.OutlineLevel)
        if 1 <= level <= 9:
            return level
        # Word's built-in heading styles have their levels whatever the
        # document says.
        name = self.element.ParaStyleName or ""
        if len(name) == 9 and name.startswith("Heading ") and name[8] in "123456789":
            return int(name[8])
        return 10

    def get_Alignment(self):
        return WORD_ALIGNMENT.get(int(self.element.ParaAdjust), 0)

    def get_LeftIndent(self):
        return points(self.element.ParaLeftMargin)

    def get_FirstLineIndent(self):
        return points(self.element.ParaFirstLineIndent)

    def get_Format(self):
        self.document.reads.add("format")
        return WordParagraphFormat(self)

    # The next paragraph comes with each paragraph of the document's list,
    # and its format once the caller was seen reading it.
    OFFERED_CALLS = ("Next",)

    def offered_objects(self):
        # The next paragraph last: what is offered with this one comes first.
        if self.index is None:
            return ()
        found = ()
        if "format" in self.document.reads:
            found += (("Format", (), WordParagraphFormat(self)),)
        # A heading's range, once the caller read one (the outline pass
        # reads each heading's); any paragraph's, once the caller read one
        # of another paragraph (the paragraph pass reads each one's).
        heading = self.get_OutlineLevel() <= 9
        if ("heading range" in self.document.reads and heading) or \
                ("paragraph range" in self.document.reads and not heading):
            found += (("Range", (), self.get_Range()),)
        if self.index + 1 < len(self.document.paragraphs()):
            found += (("Next", (1,), WordParagraph(self.document, self.index + 1)),)
        return found

    def call_Next(self, count=1):
        if self.index is None:
            no_member(self, "Next")
        i = self.index + want_int(count, 1)
        if i >= len(self.document.paragraphs()):
            raise AutoError(DISP_EXCEPTION, "no next paragraph")
        return WordParagraph(self.document, i)


class WordParagraphFormat(Obj):
    """A paragraph's format (read only: the passes put alignments on
    paragraphs of ranges)."""
    def __init__(self, paragraph):
        self.paragraph = paragraph
        self.element = paragraph.element

    def offers(self):
        # What the paragraph pass reads of every paragraph (an alignment put
        # tells an edit, which drops these).
        return tuple((name, (), getattr(self, "get_" + name)()) for name in self.OFFERED)

    OFFERED = ("Alignment", "OutlineLevel", "CharacterUnitFirstLineIndent", "FirstLineIndent", "SpaceBefore")

    def get_Alignment(self):
        return self.paragraph.get_Alignment()

    def get_OutlineLevel(self):
        return self.paragraph.get_OutlineLevel()

    def get_LeftIndent(self):
        return self.paragraph.get_LeftIndent()

    def get_FirstLineIndent(self):
        return self.paragraph.get_FirstLineIndent()

    def get_SpaceBefore(self):
        return points(self.element.ParaTopMargin)

    def get_SpaceAfter(self):
        return points(self.element.ParaBottomMargin)

    def get_CharacterUnitFirstLineIndent(self):
        """The first-line indent in characters of the paragraph's font
        size, 0 without one."""
        indent = points(self.element.ParaFirstLineIndent)
        try:
            size = float(self.element.CharHeight)
        except Exception:
            size = 0.0
        if indent <= 0 or size <= 0:
            return 0.0
        return round(indent / size, 1)


class WordRange(Obj):
    # mark: what Word's text of the range ends with (a paragraph's "\r", a
    # cell's "\r\a").
    # heading: a heading paragraph's range (its second character comes
    # along once the caller read one).
    def __init__(self, document, rng, in_table=None, mark="", single=False, heading=False):
        self.document = document
        self.rng = rng
        self.mark = mark
        self.in_table_known = in_table
        self.single = single
        self.heading = heading
        # A heading's second character.
        self.second = False
        # The last character of a paragraph's range (not a table's).
        self.last_character = False

    def text_range(self):
        return self.rng

    def space_above(self):
        if self.mark != "\r":
            return 0.0
        try:
            return max(0.0, points(self.rng.ParaTopMargin))
        except Exception:
            return 0.0

    def offers(self):
        # A paragraph's or a cell's range: its text and whether it is in a
        # table. A paragraph's last character: its page once the caller was
        # seen asking it (the paragraph pass asks each one's; the end's
        # place is the paragraph's end, which its rectangle reads then).
        if self.last_character and "last page" in self.document.reads:
            return (("Information", (3,), self.call_Information(3)),)
        if self.in_table_known is None:
            return ()
        return (("Text", (), self.get_Text()), ("Information", (12,), bool(self.in_table_known)))

    def offered_objects(self):
        # What the passes read of each paragraph's range; its page setup
        # (a move of the view cursor) once the caller was seen reading it.
        # Not for a table's paragraphs and empty ones, which it passes by.
        # Made as they are taken: a reply full takes no more.
        if self.in_table_known is None:
            return
        characters = WordCharacters(self.document, self.rng, not self.in_table_known, self.heading)
        yield "ListFormat", (), self.get_ListFormat()
        yield "Characters", (), characters
        yield "OMaths", (), self.get_OMaths()
        if "page setup" in self.document.reads and not self.in_table_known and characters.get_Count() > 0:
            yield "PageSetup", (), WordPageSetup(self.document, self.rng)

    def get_Text(self):
        text = self.rng.getString().replace("\n", "\x0b")
        return text + self.mark

    def get_Start(self):
        return offset_of(self.document.live().getText(), self.rng.getStart())

    def get_End(self):
        return offset_of(self.document.live().getText(), self.rng.getEnd())

    def call_Select(self):
        # The selection object keeps the range (measuring moves the view
        # cursor, and nothing is shown).
        if self.heading or self.second:
            self.document.reads.add("select heading" if self.heading else "select second")
        elif self.body_paragraph():
            self.document.reads.add("select paragraph")
        self.document.select(self.rng, self.single)
        RECTANGLES.append(self)
        return None

    def selected_values(self):
        """The values the selection offers once this range is selected, for
        a heading's range or its second character once the caller was seen
        selecting such (the outline pass selects both of each heading);
        None for other ranges. Kept for the caller's Select. So for a body
        paragraph's range once the caller was seen selecting one (the
        paragraph pass selects each one's)."""
        reads = self.document.reads
        if not ((self.heading and "select heading" in reads) or
                (self.second and "select second" in reads) or
                ("select paragraph" in reads and self.body_paragraph())):
            return None
        in_table = False
        try:
            in_table = self.rng.TextTable is not None
        except Exception:
            pass
        kinds = WordSelection.START + (WordSelection.END if self.single else ())
        values = {}
        for what in kinds:
            try:
                values[what] = values[3] if what == 1 and 3 in values else \
                    information(self.document, self.rng, what, in_table)
            except Exception:
                pass
        self.selection_values = values
        return values

    def body_paragraph(self):
        """A range of a paragraph of the document's body that is no
        heading."""
        return self.mark == "\r" and self.in_table_known is False and not self.heading

    def select_here(self):
        """The caller answered this range's Select with the values offered:
        the selection moves to it and offers those."""
        self.call_Select()
        values = getattr(self, "selection_values", None)
        selection = self.document.selection
        if values is not None and selection is not None:
            selection.measured = (self.document.selection_moves, dict(values))
            if self.document in MOVED:
                MOVED.remove(self.document)

    def call_Information(self, what):
        what = want_int(what)
        if what == 3 and self.last_character:
            self.document.reads.add("last page")
        return information(self.document, self.rng, what, self.in_table())

    def in_table(self):
        if self.in_table_known is not None:
            return self.in_table_known
        try:
            return self.rng.TextTable is not None
        except Exception:
            return False

    def get_ListFormat(self):
        return WordListFormat(self.rng, self.document if self.body_paragraph() or self.heading else None)

    def get_Characters(self):
        return WordCharacters(self.document, self.rng, False, self.heading)

    def get_Font(self):
        return WordFont(self.rng)

    def get_Paragraphs(self):
        return WordParagraphs(self.document, self.rng, self.single)

    def get_OMaths(self):
        return WordMaths(self.rng, self.document)

    def get_PageSetup(self):
        if self.in_table_known is not None:
            self.document.reads.add("page setup")
        return WordPageSetup(self.document, self.rng)


class WordMaths(Obj):
    """The formulas of a range: the office's formula objects anchored in it."""
    def __init__(self, rng, document=None):
        self.rng = rng
        self.document = document
        self.found = None

    def offers(self):
        return (("Count", (), len(self.items())),)

    def items(self):
        if self.found is None:
            self.found = []
            # A document without embedded objects has no formulas.
            if self.document is not None and not self.document.has_embedded_objects():
                return self.found
            try:
                e = self.rng.createContentEnumeration("com.sun.star.text.TextContent")
                while e.hasMoreElements():
                    item = e.nextElement()
                    try:
                        if item.supportsService("com.sun.star.text.TextEmbeddedObject") and \
                                "Formula" in (item.getEmbeddedObject().getImplementationName() or ""):
                            self.found.append(item)
                    except Exception:
                        pass
            except Exception:
                self.found = []
        return self.found

    def get_Count(self):
        return len(self.items())

    def call_Item(self, index):
        i = want_int(index)
        if i < 1 or i > len(self.items()):
            raise AutoError(DISP_EXCEPTION, "no formula %d" % i)
        return WordMath()


class WordMath(Obj):
    def get_Type(self):
        # A formula object of its own: Word's display formula.
        return 0


def information(document, rng, what, in_table):
    layout = document.layout
    # 1 and 3: the page of the range's end; 4: the document's page count.
    if what in (1, 3):
        return layout.page_at(rng, True)
    if what == 4:
        layout.at = None
        layout.view.jumpToLastPage()
        return layout.view.getPage()
    if what in (5, 6):
        _, x, y = layout.start_place(rng)
        return x if what == 5 else y
    if what == 12:
        return bool(in_table)
    raise AutoError(MEMBER_NOT_FOUND, "Information(%d) is not mapped in the LibreOffice host" % what)


class WordListFormat(Obj):
    # document: that of a paragraph of the document's body, whose count of
    # numbered items comes along once the caller was seen asking one.
    def __init__(self, rng, document=None):
        self.rng = rng
        self.document = document

    # Offered values that answer calls too (they write no argument back).
    OFFERED_VALUE_CALLS = ("CountNumberedItems",)

    def offers(self):
        try:
            label = self.rng.ListLabelString or ""
        except Exception:
            return (("ListString", (), ""),)
        found = (("ListString", (), label),)
        # Without a label the paragraph counts none (its text portions
        # have its label): as the paragraph pass asks it.
        if self.document is not None and "count numbered" in self.document.reads and not label:
            found += (("CountNumberedItems", (3, MISSING), 0),)
        return found

    def get_ListString(self):
        try:
            return self.rng.ListLabelString or ""
        except Exception:
            return ""

    def call_CountNumberedItems(self, number_type=None, level=None):
        """The numbered items of the range: its paragraphs with a label."""
        if self.document is not None:
            self.document.reads.add("count numbered")
        try:
            e = self.rng.createEnumeration()
        except Exception:
            return 1 if self.get_ListString() else 0
        count = 0
        while e.hasMoreElements():
            p = e.nextElement()
            try:
                if p.NumberingIsNumber and (p.ListLabelString or ""):
                    count += 1
            except Exception:
                pass
        return count


class WordFont(Obj):
    def __init__(self, rng):
        self.rng = rng

    def get_Size(self):
        try:
            value = self.rng.CharHeight
        except Exception:
            value = None
        return float(value) if isinstance(value, (int, float)) else 9999999.0


class WordCharacters(Obj):
    # ends: the first and last characters may be offered; second: a
    # heading's, whose second character may be offered.
    def __init__(self, document, rng, ends=False, second=False):
        self.document = document
        self.rng = rng
        self.text = None
        self.count = None
        self.ends = ends
        self.second = second

    def offers(self):
        return (("Count", (), self.get_Count()),)

    OFFERED_CALLS = ("Item",)

    def offered_objects(self):
        # Once the caller asked for a first or last character (the
        # paragraph pass reads both of each paragraph), they come along;
        # so does a heading's second once the caller asked for one (the
        # outline pass selects it).
        # Made as they are taken.
        count = self.get_Count()
        if self.second and "second" in self.document.reads and count >= 2:
            yield "Item", (2,), self.call_Item(2)
        if self.ends and "ends" in self.document.reads and count >= 1:
            yield "First", (), self.call_Item(1)
            yield "Last", (), self.call_Item(count)

    def get_Count(self):
        # The document is read-only: its text stays as counted.
        if self.count is None:
            self.count = len(self.rng.getString())
        return self.count

    def call_Item(self, index):
        i = want_int(index)
        count = self.get_Count()
        if i < 1 or i > count:
            raise AutoError(DISP_EXCEPTION, "no character %d" % i)
        second = i == 2 and self.second
        if second:
            self.document.reads.add("second")
        if self.text is None:
            self.text = self.rng.getText()
        cursor = self.text.createTextCursorByRange(self.rng)
        layout = self.document.layout
        if i <= count // 2:
            cursor.collapseToStart()
            if i > 1:
                cursor.goRight(i - 1, False)
            cursor.goRight(1, True)
            if i == 1:
                # The first character begins where the range does.
                layout.share_points(cursor, start_of=self.rng)
        else:
            cursor.collapseToEnd()
            if i < count:
                cursor.goLeft(count - i, False)
            cursor.goLeft(1, True)
            if i == count:
                # The last character ends where the range does.
                layout.share_points(cursor, end_of=self.rng)
        found = WordRange(self.document, cursor, single=True)
        found.second = second
        found.last_character = i == count and self.ends
        return found

    def get_First(self):
        self.document.reads.add("ends")
        return self.call_Item(1)

    def get_Last(self):
        self.document.reads.add("ends")
        return self.call_Item(self.get_Count())


class WordSelection(Obj):
    """The selection: the view cursor's range of the active document. Once a
    range is selected, its place is measured once a move of the selection
    (with the object, and afresh with each move while the caller holds it)
    and its page when first asked; the replies give what was measured."""
    START = (5, 6, 12)
    END = (3, 1)

    def __init__(self, document):
        self.document = document
        self.measured = (None, {})

    def measure(self, kinds):
        """The Information values measured since the selection last moved,
        with those of these kinds (one that fails is left out); None
        without a selected range."""
        if self.document.selected is None or self.document.doc is None:
            return None
        moves, values = self.measured
        if moves != self.document.selection_moves:
            values = {}
            self.measured = (self.document.selection_moves, values)
        added = False
        for what in kinds:
            if what in values:
                continue
            try:
                values[what] = values[3] if what == 1 and 3 in values else self.information(what)
                added = True
            except Exception:
                pass
        if added and self not in MEASURED_NOW:
            MEASURED_NOW.append(self)
        return values

    def first_kinds(self):
        """What is measured as soon as the selection moved: its place, and
        its page too when the callers always ask it."""
        return self.START + self.END if self.document.selected_paged else self.START

    def offers(self):
        # A selection whose place the callers do not read (a table's) offers
        # only what was asked of it.
        values = self.measure(self.first_kinds() if self.document.selected_measure else ())
        return tuple(("Information", (what,), value) for what, value in (values or {}).items())

    def offered_objects(self):
        # The paragraphs of the place selected (the link passes count them).
        # A move gives the selection's values afresh, which takes them back;
        # with more documents than one reply gives afresh, they are asked.
        if self.document.selected is None or len(self.document.app.docs) > ALSO_LIMIT:
            return ()
        return (("Paragraphs", (), self.get_Paragraphs()),)

    def current(self):
        if self.document.selected is not None:
            return self.document.selected
        view = self.document.layout.view
        return view.getText().createTextCursorByRange(view.getStart())

    def text_range(self):
        return self.current()

    def call_Information(self, what):
        what = want_int(what)
        if what in self.START or what in self.END:
            values = self.measure(self.START if what in self.START else self.END)
            if values is not None and what in values:
                return values[what]
        return self.information(what)

    def information(self, what):
        rng = self.current()
        in_table = False
        try:
            in_table = rng.TextTable is not None
        except Exception:
            pass
        return information(self.document, rng, want_int(what), in_table)

    def get_Font(self):
        return WordFont(self.current())

    def get_Paragraphs(self):
        single = self.document.selected is not None and self.document.selected_single
        return WordParagraphs(self.document, self.current(), single)

    def get_Start(self):
        return offset_of(self.document.live().getText(), self.current().getStart())

    def get_End(self):
        return offset_of(self.document.live().getText(), self.current().getEnd())

    def get_Text(self):
        return self.current().getString()

    def get_Borders(self):
        return WordBorders(self.current())

    def get_Range(self):
        return WordRange(self.document, self.current())


class WordBorders(Obj):
    def __init__(self, rng):
        self.rng = rng

    def distance(self, name):
        try:
            return int(round(points(getattr(self.rng, name))))
        except Exception:
            return 0

    def get_DistanceFromTop(self):
        return self.distance("TopBorderDistance")

    def get_DistanceFromLeft(self):
        return self.distance("LeftBorderDistance")

    def get_DistanceFromBottom(self):
        return self.distance("BottomBorderDistance")

    def get_DistanceFromRight(self):
        return self.distance("RightBorderDistance")


class WordHyperlinks(Obj):
    def __init__(self, document):
        self.document = document
        # The first link offered: after a link the caller had to ask for,
        # the ones after it are offered afresh.
        self.offered_from = 1

    def offers(self):
        return (("Count", (), self.get_Count()),)

    # The links in order, as many as a reply takes (the link passes read
    # each in turn).
    OFFERED_CALLS = ("Item",)

    def offered_objects(self):
        links = self.document.links()
        # Half the objects a reply offers: each link comes with its range.
        last = min(len(links), self.offered_from + OFFERED_OBJECTS_LIMIT // 2 - 1)
        return tuple(("Item", (i,), WordHyperlink(self.document, links[i - 1]))
                     for i in range(self.offered_from, last + 1))

    def get_Count(self):
        return len(self.document.links())

    def call_Item(self, index):
        links = self.document.links()
        i = want_int(index)
        if i < 1 or i > len(links):
            raise AutoError(DISP_EXCEPTION, "no hyperlink %d" % i)
        if i < len(links):
            self.offered_from = i + 1
            AFRESH.append(self)
        return WordHyperlink(self.document, links[i - 1])


class WordHyperlink(Obj):
    def __init__(self, document, link):
        self.document = document
        self.url, self.first, self.last = link

    def text(self):
        if self.first is self.last:
            return self.first
        cursor = self.first.getText().createTextCursorByRange(self.first.getStart())
        cursor.gotoRange(self.last.getEnd(), True)
        return cursor

    def offers(self):
        return (("Address", (), self.get_Address()), ("SubAddress", (), self.get_SubAddress()))

    def offered_objects(self):
        # The link passes select each link's text.
        return (("Range", (), self.get_Range()),)

    def get_Address(self):
        return "" if self.url.startswith("#") else self.url.split("#", 1)[0]

    def get_SubAddress(self):
        return self.url.split("#", 1)[1] if "#" in self.url else ""

    def get_Range(self):
        # A link's text portions lie in one paragraph.
        return WordRange(self.document, self.text(), single=True)

    def get_TextToDisplay(self):
        return self.text().getString()


class WordBookmarks(Obj):
    def __init__(self, document):
        self.document = document

    def marks(self):
        return self.document.live().getBookmarks()

    def get_ShowHidden(self):
        return True

    def put_ShowHidden(self, v):
        pass

    def get_Count(self):
        return self.marks().getCount()

    def call_Exists(self, name):
        return isinstance(name, str) and self.marks().hasByName(name)

    def call_Item(self, key):
        marks = self.marks()
        if isinstance(key, str):
            if not marks.hasByName(key):
                raise AutoError(DISP_EXCEPTION, "no bookmark " + key)
            mark = marks.getByName(key)
        else:
            i = want_int(key)
            if i < 1 or i > marks.getCount():
                raise AutoError(DISP_EXCEPTION, "no bookmark %d" % i)
            mark = marks.getByIndex(i - 1)
        return WordBookmark(self.document, mark)


class WordBookmark(Obj):
    def __init__(self, document, mark):
        self.document = document
        self.mark = mark

    def offers(self):
        return (("Name", (), self.get_Name()),)

    def get_Name(self):
        return self.mark.getName()

    def get_Range(self):
        return WordRange(self.document, self.mark.getAnchor())

    def call_Select(self):
        self.document.select(self.mark.getAnchor(), False, True)
        return None


class WordFields(Obj):
    """The document's fields in text order; cross-references are Word's
    REF fields (type 3)."""
    def __init__(self, document):
        self.document = document
        self.cache = None

    def items(self):
        if self.cache is not None:
            return self.cache
        e = self.document.live().getTextFields().createEnumeration()
        found = []
        while e.hasMoreElements():
            found.append(e.nextElement())
        text = self.document.live().getText()
        try:
            found.sort(key=lambda f: offset_of(text, f.getAnchor().getStart()))
        except Exception:
            pass
        self.cache = found
        return found

    def get_Count(self):
        return len(self.items())

    def call_Item(self, index):
        items = self.items()
        i = want_int(index)
        if i < 1 or i > len(items):
            raise AutoError(DISP_EXCEPTION, "no field %d" % i)
        return WordField(self.document, items, i - 1)


class WordField(Obj):
    def __init__(self, document, items, index):
        self.document = document
        self.items = items
        self.index = index
        self.field = items[index]

    def is_ref(self):
        return self.field.supportsService("com.sun.star.text.TextField.GetReference")

    def get_Type(self):
        return 3 if self.is_ref() else -1

    def get_Code(self):
        if self.is_ref():
            code = " REF %s \\h " % self.field.SourceName
        else:
            code = " " + self.field.getPresentation(True) + " "
        return WordCodeRange(code)

    def get_Result(self):
        return WordRange(self.document, self.field.getAnchor())

    def call_Select(self):
        return self.get_Result().call_Select()

    def get_Next(self):
        if self.index + 1 >= len(self.items):
            raise AutoError(DISP_EXCEPTION, "no next field")
        return WordField(self.document, self.items, self.index + 1)


class WordCodeRange(Obj):
    def __init__(self, text):
        self.text = text

    def get_Text(self):
        return self.text


class WordTables(Obj):
    def __init__(self, document):
        self.document = document

    def tables(self):
        return self.document.live().getTextTables()

    def get_Count(self):
        return self.tables().getCount()

    def call_Item(self, index):
        i = want_int(index)
        tables = self.tables()
        if i < 1 or i > tables.getCount():
            raise AutoError(DISP_EXCEPTION, "no table %d" % i)
        return WordTable(self.document, tables.getByIndex(i - 1))


class WordTable(Obj):
    def __init__(self, document, table):
        self.document = document
        self.table = table

    def get_Rows(self):
        return WordCount(self.table.getRows().getCount())

    def get_Columns(self):
        return WordCount(self.table.getColumns().getCount())

    def get_Range(self):
        return WordTableRange(self.document, self.table)

    def call_Cell(self, row, column):
        r, c = want_int(row), want_int(column)
        try:
            cell = self.table.getCellByPosition(c - 1, r - 1)
        except Exception:
            raise AutoError(DISP_EXCEPTION, "no cell %d,%d" % (r, c))
        if cell is None:
            raise AutoError(DISP_EXCEPTION, "no cell %d,%d" % (r, c))
        return WordCell(self.document, cell, self.table)

    def get_TopPadding(self):
        return self.cell_padding("TopBorderDistance")

    def get_LeftPadding(self):
        return self.cell_padding("LeftBorderDistance")

    def get_RightPadding(self):
        return self.cell_padding("RightBorderDistance")

    def get_BottomPadding(self):
        return self.cell_padding("BottomBorderDistance")

    def cell_padding(self, name):
        try:
            return points(getattr(self.table.getCellByName(self.table.getCellNames()[0]), name))
        except Exception:
            return 0.0


class WordTableRange(Obj):
    """A table's range: from its first cell's start to its last cell's end
    (a text cursor cannot span cells)."""
    def __init__(self, document, table):
        self.document = document
        self.table = table
        cells = table.getCellNames()
        self.first = table.getCellByName(cells[0]).getText()
        self.last = table.getCellByName(cells[-1]).getText()

    def call_Information(self, what):
        what = want_int(what)
        if what in (1, 3):
            return self.document.layout.page_of(self.last.getEnd())
        return information(self.document, self.first.getStart(), what, True)

    def call_Select(self):
        # The passes measure a table by its rectangle, not by the selection:
        # its place is measured when asked.
        cursor = self.first.createTextCursorByRange(self.first.getStart())
        self.document.select(cursor, False, measure=False)
        return None

    def get_Cells(self):
        return WordCells(self.document, self.table)

    def box(self):
        """From the first cell's start to the last cell's end, over the
        table's width (its columns' cells side by side)."""
        layout = self.document.layout
        start = self.first.createTextCursorByRange(self.first.getStart())
        end = self.last.createTextCursorByRange(self.last.getEnd())
        page, x0, y0 = layout.place(start)
        page1, x1, y1 = layout.place(end, True)
        height = layout.line_height()
        # The last row ends with its longest cell.
        try:
            row = self.table.getRows().getCount() - 1
            for column in range(self.table.getColumns().getCount()):
                try:
                    text = self.table.getCellByPosition(column, row).getText()
                except Exception:
                    continue
                p, _, y = layout.place(text.createTextCursorByRange(text.getEnd()), True)
                if p == page1 and y > y1:
                    y1 = y
                    height = max(height, layout.line_height())
        except Exception:
            pass
        left = points(layout.page_style()[0]) + points(self.table.LeftMargin)
        right = left + points(self.table.Width)
        bottom = (y1 if page1 == page else points(layout.page_style()[3])) + height
        return page, min(x0, left), y0, max(x1, right), max(bottom, y0 + height)


class WordCells(Obj):
    """A table range's cells, row by row as Word counts them."""
    def __init__(self, document, table):
        self.document = document
        self.table = table
        self.names = table.getCellNames()

    def get_Count(self):
        return len(self.names)

    def call_Item(self, index):
        i = want_int(index)
        if i < 1 or i > len(self.names):
            raise AutoError(DISP_EXCEPTION, "no cell %d" % i)
        return WordCell(self.document, self.table.getCellByName(self.names[i - 1]), self.table)


class WordCount(Obj):
    def __init__(self, n):
        self.n = n

    def get_Count(self):
        return self.n


class WordCell(Obj):
    def __init__(self, document, cell, table=None):
        self.document = document
        self.cell = cell
        self.table = table

    def get_Range(self):
        text = self.cell.getText()
        cursor = text.createTextCursor()
        cursor.gotoStart(False)
        cursor.gotoEnd(True)
        return WordRange(self.document, cursor, True, "\r\x07")

    def get_Width(self):
        table = self.table
        try:
            if table is None:
                table = self.cell.TextTable
        except Exception:
            pass
        if table is None:
            return 0.0
        columns = max(1, table.getColumns().getCount())
        return points(table.Width) / columns

    def padding(self, name):
        try:
            return points(getattr(self.cell, name))
        except Exception:
            return 0.0

    def get_TopPadding(self):
        return self.padding("TopBorderDistance")

    def get_BottomPadding(self):
        return self.padding("BottomBorderDistance")

    def get_LeftPadding(self):
        return self.padding("LeftBorderDistance")

    def get_RightPadding(self):
        return self.padding("RightBorderDistance")


class WordPageSetup(Obj):
    """The page setup of the document's first page, or of a range: the page
    style where the range starts, with the text columns it flows in."""
    def __init__(self, document, rng=None):
        layout = document.layout
        self.layout = layout
        self.rng = rng
        if rng is None:
            layout.at = None
            layout.view.jumpToFirstPage()
            name = layout.view.PageStyleName
        else:
            # Measured with the start's place, which the passes read next.
            name = layout.start_style(rng)
        document.live()
        self.document = document
        self.name = name
        self.style = layout.style_object(name)
        self.columns = None
        if rng is not None:
            try:
                found = text_columns_of(rng, layout, name)
            except Exception:
                found = None
            if found is not None:
                self.columns = column_widths(found[0], found[2])

    def sizes(self):
        """The page style's size and margins, read once a style (no mapped
        member changes them)."""
        found = self.layout.style_sizes.get(self.name)
        if found is None:
            style = self.style
            found = {"PageWidth": points(style.Width), "PageHeight": points(style.Height),
                     "TopMargin": points(style.TopMargin), "BottomMargin": points(style.BottomMargin),
                     "LeftMargin": points(style.LeftMargin), "RightMargin": points(style.RightMargin),
                     "Orientation": 1 if style.IsLandscape else 0}
            self.layout.style_sizes[self.name] = found
        return found

    def size(self, member):
        if self.rng is not None:
            # A range's page setup: its sizes come along with such from then
            # on (the page store reads those of each page's first paragraph).
            self.document.reads.add("range page sizes")
        return self.sizes()[member]

    def offers(self):
        if self.rng is None or "range page sizes" not in self.document.reads:
            return ()
        return tuple((member, (), value) for member, value in self.sizes().items())

    def get_PageWidth(self):
        return self.size("PageWidth")

    def get_PageHeight(self):
        return self.size("PageHeight")

    def get_TopMargin(self):
        return self.size("TopMargin")

    def get_BottomMargin(self):
        return self.size("BottomMargin")

    def get_LeftMargin(self):
        return self.size("LeftMargin")

    def get_RightMargin(self):
        return self.size("RightMargin")

    def get_Orientation(self):
        return self.size("Orientation")

    def offered_objects(self):
        # A range's text columns (the paragraph pass counts them).
        if self.rng is None:
            return ()
        try:
            return (("TextColumns", (), self.get_TextColumns()),)
        except Exception:
            return ()

    def get_TextColumns(self):
        if self.columns is not None:
            return WordTextColumns(self.columns)
        if self.rng is None:
            try:
                columns = self.style.TextColumns
                if columns is not None and columns.getColumnCount() >= 2:
                    left, right = self.style.LeftMargin, self.style.Width - self.style.RightMargin
                    return WordTextColumns(column_widths(columns, right - left))
            except Exception:
                pass
        return WordTextColumns([(points(self.style.Width - self.style.LeftMargin - self.style.RightMargin), 0.0)])


class WordTextColumns(Obj):
    """Text columns: (width, space after) in points, one a column."""
    def __init__(self, columns):
        self.columns = columns

    def offers(self):
        return (("Count", (), len(self.columns)),)

    def get_Count(self):
        return len(self.columns)

    def call_Item(self, index):
        i = want_int(index)
        if i < 1 or i > len(self.columns):
            raise AutoError(DISP_EXCEPTION, "no text column %d" % i)
        return WordTextColumn(*self.columns[i - 1])


class WordTextColumn(Obj):
    def __init__(self, width, after):
        self.width = width
        self.after = after

    def get_Width(self):
        return self.width

    def get_SpaceAfter(self):
        return self.after


class WordShapes(Obj):
    """The document's floating shapes (drawing objects not anchored as a
    character: those are Word's inline shapes), and AddShape's marker."""
    def __init__(self, document):
        self.document = document

    def items(self):
        page = self.document.live().getDrawPage()
        found = []
        for k in range(page.getCount()):
            shape = page.getByIndex(k)
            try:
                if shape.AnchorType == uno.Enum("com.sun.star.text.TextContentAnchorType", "AS_CHARACTER"):
                    continue
            except Exception:
                continue
            found.append(shape)
        return found

    def get_Count(self):
        return len(self.items())

    def call_Item(self, index):
        items = self.items()
        i = want_int(index)
        if i < 1 or i > len(items):
            raise AutoError(DISP_EXCEPTION, "no shape %d" % i)
        return WordShape(self.document, items[i - 1])

    def call_AddShape(self, kind=None, left=None, top=None, width=None, height=None, anchor=None):
        """The passes' marker: a shape of no size at the top left of the
        selection's page. Rectangles measure from the page's top left here,
        so the marker is not put into the document: nothing needs removing
        from the user's document, whatever fails."""
        want_int(kind)
        for v in (left, top, width, height):
            if v is not None and not isinstance(v, (int, float)):
                raise AutoError(TYPE_MISMATCH, "AddShape needs numbers")
        self.document.markers += 1
        return WordMarker(self.document, float(left or 0), float(top or 0), float(width or 0), float(height or 0))


class WordMarker(Obj):
    def __init__(self, document, left, top, width, height):
        self.document = document
        self.rect = (left, top, width, height)
        self.deleted = False

    def box(self):
        if self.deleted:
            raise AutoError(DISP_EXCEPTION, "the shape was deleted")
        left, top, width, height = self.rect
        return 0, left, top, left + width, top + height

    def call_Delete(self):
        if self.deleted:
            raise AutoError(DISP_EXCEPTION, "the shape was deleted")
        self.deleted = True
        self.document.markers -= 1
        return None


class WordShape(Obj):
    def __init__(self, document, shape):
        self.document = document
        self.shape = shape

    def anchor(self):
        return self.shape.getAnchor()

    def call_Select(self, replace=None):
        # The selection is the shape's anchor (its page is the shape's).
        self.document.select(self.anchor(), True)
        return None

    def text_range(self):
        return self.anchor()

    def get_Name(self):
        return self.shape.getName() or ""

    def get_Width(self):
        return points(self.shape.getSize().Width)

    def get_Height(self):
        return points(self.shape.getSize().Height)

    def get_Anchor(self):
        return WordRange(self.document, self.anchor())

    def box(self):
        """The shape's frame on its anchor's page: its layout rectangle less
        the page's origin there (the view cursor's positions leave out the
        layout's border and the page's margins)."""
        layout = self.document.layout
        layout.visit(self.anchor(), False)
        page = layout.view.getPage()
        origin = layout.page_origin(page)
        left, top, _, _ = layout.page_style()
        frame = self.shape.FrameRect
        x = frame.X - LAYOUT_BORDER - left - origin[0]
        y = frame.Y - LAYOUT_BORDER - top - origin[1]
        return page, points(x), points(y), points(x + frame.Width), points(y + frame.Height)


class WordProperties(Obj):
    NAMES = {"Title": "Title", "Subject": "Subject", "Author": "Author", "Keywords": "Keywords",
             "Comments": "Description", "Last Author": "ModifiedBy"}

    def __init__(self, document):
        self.props = document.live().getDocumentProperties()

    def call_Item(self, name):
        if not isinstance(name, str) or name not in self.NAMES:
            raise AutoError(DISP_EXCEPTION, "no built-in property %r" % (name,))
        value = getattr(self.props, self.NAMES[name])
        if isinstance(value, (tuple, list)):
            value = ", ".join(value)
        return WordCodeRange(value or "")


WordCodeRange.get_Value = WordCodeRange.get_Text


# --------------------------------------------------------- Excel and Calc
class ExcelApp(Obj):
    def __init__(self):
        self.visible = False
        self.printer = ""
        self.books = []

    def get_Version(self):
        return "16.0"

    def get_Visible(self):
        return self.visible

    def put_Visible(self, v):
        self.visible = bool(v)

    def put_DisplayAlerts(self, v):
        pass

    def get_ActivePrinter(self):
        return self.printer

    def put_ActivePrinter(self, v):
        self.printer = v or ""

    def get_Workbooks(self):
        return ExcelWorkbooks(self)

    def get_Name(self):
        return "Microsoft Excel"

    def get_ActiveWorkbook(self):
        live = [b for b in self.books if b.doc is not None]
        if not live:
            raise AutoError(DISP_EXCEPTION, "no workbook is open")
        return live[-1]

    def close_all(self):
        for b in self.books:
            b.close()

    def call_Quit(self, *args):
        self.close_all()
        SERVER.office.stop()


class ExcelWorkbooks(Obj):
    def __init__(self, app):
        self.app = app

    def get_Count(self):
        return len([b for b in self.app.books if b.doc is not None])

    def call_Open(self, filename=None, update_links=None, read_only=None, *rest):
        if not isinstance(filename, str):
            raise AutoError(TYPE_MISMATCH, "Open needs a file name")
        doc = SERVER.office.load(filename, True if read_only is None else bool(read_only))
        if not doc.supportsService("com.sun.star.sheet.SpreadsheetDocument"):
            doc.close(True)
            raise AutoError(DISP_EXCEPTION, "not a spreadsheet: " + filename)
        b = ExcelWorkbook(self.app, doc, filename)
        self.app.books.append(b)
        return b


class ExcelWorkbook(Obj):
    def __init__(self, app, doc, path):
        self.app = app
        self.doc = doc
        self.path = path

    def close(self):
        if self.doc is not None:
            close_document(self.doc)
        self.doc = None

    def call_Close(self, *args):
        self.close()

    def get_ActivePrinter(self):
        return self.app.printer

    def get_Name(self):
        return os.path.basename(self.path)

    def get_Worksheets(self):
        return ExcelSheets(self)

    get_Sheets = get_Worksheets

    def get_Path(self):
        return os.path.dirname(self.path)

    def get_ActiveSheet(self):
        """The sheet the document shows (its first one, loaded hidden)."""
        sheet = None
        try:
            sheet = self.doc.getCurrentController().getActiveSheet()
        except Exception:
            sheet = None
        if sheet is None:
            sheet = self.doc.getSheets().getByIndex(0)
        return ExcelSheet(sheet, self)

    def call_PrintOut(self, first=None, last=None, copies=None, preview=None, printer=None, to_file=None,
                      collate=None, file_name=None, *rest):
        f, t = page_range(first, last)
        return Printing.out(self.doc, f, t, file_name if to_file else None)


class ExcelSheets(Obj):
    def __init__(self, book):
        self.book = book

    def call_PrintOut(self, first=None, last=None, copies=None, preview=None, printer=None, to_file=None,
                      collate=None, file_name=None, *rest):
        """Every sheet: the workbook's export. An ActivePrinter given becomes
        the application's."""
        if isinstance(printer, str) and printer:
            self.book.app.printer = printer
        return self.book.call_PrintOut(first, last, copies, preview, printer, to_file, collate, file_name)

    def get_Count(self):
        return self.book.doc.getSheets().getCount()

    def call_Item(self, key):
        sheets = self.book.doc.getSheets()
        if isinstance(key, str):
            if not sheets.hasByName(key):
                raise AutoError(DISP_EXCEPTION, "no sheet " + key)
            return ExcelSheet(sheets.getByName(key), self.book)
        i = want_int(key)
        if i < 1 or i > sheets.getCount():
            raise AutoError(DISP_EXCEPTION, "no sheet %d" % i)
        return ExcelSheet(sheets.getByIndex(i - 1), self.book)


class ExcelSheet(Obj):
    def __init__(self, sheet, book=None):
        self.sheet = sheet
        self.book = book
        self.printer = None

    def get_ActivePrinter(self):
        return self.printer if self.printer is not None else (self.book.app.printer if self.book else "")

    def get_Shapes(self):
        return WordCount(self.sheet.getDrawPage().getCount())

    def call_PrintOut(self, first=None, last=None, copies=None, preview=None, printer=None, to_file=None,
                      collate=None, file_name=None, *rest):
        """This sheet alone: the export's selection. An ActivePrinter given
        becomes the application's too."""
        if self.book is None:
            raise AutoError(DISP_EXCEPTION, "the sheet has no workbook")
        if isinstance(printer, str) and printer:
            self.printer = printer
            self.book.app.printer = printer
        f, t = page_range(first, last)
        return Printing.out(self.book.doc, f, t, file_name if to_file else None, self.sheet)

    def get_Name(self):
        return self.sheet.getName()

    def get_Visible(self):
        return -1 if self.sheet.IsVisible else 0

    def put_Visible(self, v):
        self.sheet.IsVisible = bool(v) if not isinstance(v, int) else v != 0

    def get_UsedRange(self):
        cursor = self.sheet.createCursor()
        cursor.gotoStartOfUsedArea(False)
        cursor.gotoEndOfUsedArea(True)
        return ExcelRange(cursor.getRangeAddress(), self.sheet)


class ExcelRange(Obj):
    def __init__(self, address, sheet=None):
        self.address = address
        self.sheet = sheet

    def call_Item(self, row=None, column=None):
        """The cell at row and column (from 1) of the range."""
        if self.sheet is None:
            raise AutoError(DISP_EXCEPTION, "the range has no sheet")
        r, c = want_int(row, 1), want_int(column, 1)
        cell = self.sheet.getCellByPosition(self.address.StartColumn + c - 1, self.address.StartRow + r - 1)
        return ExcelCell(cell)

    def get_Rows(self):
        return WordCount(self.address.EndRow - self.address.StartRow + 1)

    def get_Columns(self):
        return WordCount(self.address.EndColumn - self.address.StartColumn + 1)

    def get_Row(self):
        return self.address.StartRow + 1

    def get_Column(self):
        return self.address.StartColumn + 1


class ExcelCell(Obj):
    def __init__(self, cell):
        self.cell = cell

    def get_Text(self):
        return self.cell.getString()


# ---------------------------------------------------- PowerPoint and Impress
class PowerPointApp(Obj):
    def __init__(self):
        self.visible = False
        self.printer = ""
        self.shows = []

    def get_Version(self):
        return "16.0"

    def get_Visible(self):
        return self.visible

    def put_Visible(self, v):
        self.visible = bool(v)

    def get_ActivePrinter(self):
        return self.printer

    def put_ActivePrinter(self, v):
        self.printer = v or ""

    def get_Presentations(self):
        return PowerPointPresentations(self)

    def get_Name(self):
        return "Microsoft PowerPoint"

    def get_Build(self):
        return "16.0"

    def get_ActivePresentation(self):
        live = [s for s in self.shows if s.doc is not None]
        if not live:
            raise AutoError(DISP_EXCEPTION, "no presentation is open")
        return live[-1]

    def close_all(self):
        for s in self.shows:
            s.close()

    def call_Quit(self, *args):
        self.close_all()
        SERVER.office.stop()


class PowerPointPresentations(Obj):
    def __init__(self, app):
        self.app = app

    def get_Count(self):
        return len([s for s in self.app.shows if s.doc is not None])

    def call_Open(self, filename=None, read_only=None, *rest):
        if not isinstance(filename, str):
            raise AutoError(TYPE_MISMATCH, "Open needs a file name")
        doc = SERVER.office.load(filename, True if read_only is None else bool(read_only))
        if not doc.supportsService("com.sun.star.presentation.PresentationDocument"):
            doc.close(True)
            raise AutoError(DISP_EXCEPTION, "not a presentation: " + filename)
        s = PowerPointPresentation(self.app, doc, filename)
        self.app.shows.append(s)
        return s


class PowerPointPresentation(ExcelWorkbook):
    def get_PrintOptions(self):
        return PrintOptions(self.app)

    def get_Slides(self):
        return WordCount(self.doc.getDrawPages().getCount())

    def get_PageSetup(self):
        page = self.doc.getDrawPages().getByIndex(0)
        return SlideSize(points(page.Width), points(page.Height))

    def call_PrintOut(self, first=None, last=None, to_file=None, *rest):
        f, t = page_range(first, last)
        if t is not None and t < 0:
            # To -1: up to the last slide.
            f, t = (None, None) if f is None or f <= 1 else (f, self.doc.getDrawPages().getCount())
        return Printing.out(self.doc, f, t, to_file or None)


class PrintOptions(Obj):
    """The presentation's print options: the printer is the application's."""
    def __init__(self, app):
        self.app = app

    def get_ActivePrinter(self):
        return self.app.printer

    def put_ActivePrinter(self, v):
        self.app.printer = v or ""

    def get_PrintInBackground(self):
        return False

    def put_PrintInBackground(self, v):
        pass


class SlideSize(Obj):
    def __init__(self, w, h):
        self.w, self.h = w, h

    def get_SlideWidth(self):
        return self.w

    def get_SlideHeight(self):
        return self.h


PROGRAMS = {"Word.Application": WordApp, "Excel.Application": ExcelApp,
            "PowerPoint.Application": PowerPointApp}


class OutArgs:
    """A result with by-reference arguments written."""
    def __init__(self, result, written):
        self.result = result
        self.written = written


# ------------------------------------------------------------------ serving
class Server:
    def __init__(self, folder, dpi, context=None):
        self.office = Office(folder, context)
        self.dpi = dpi
        self.objects = {}
        self.ids = {}
        self.next_handle = 1
        self.created = False
        self.apps = []

    def done(self):
        return self.created and not self.objects

    def handle(self, obj):
        key = id(obj)
        if key in self.ids:
            h = self.ids[key]
            self.objects[h][1] += 1
            return h
        h = self.next_handle
        self.next_handle += 1
        self.objects[h] = [obj, 1]
        self.ids[key] = h
        return h

    def release(self, h):
        entry = self.objects.get(h)
        if entry is None:
            return
        entry[1] -= 1
        if entry[1] <= 0:
            del self.objects[h]
            del self.ids[id(entry[0])]

    def serve(self, request):
        # Ranges whose Select the caller answered itself, in order (before
        # the releases: the caller may have released them since).
        selected = request.get("selected", [])
        if isinstance(selected, list):
            for h in selected:
                entry = self.objects.get(h) if isinstance(h, int) else None
                if entry is not None and isinstance(entry[0], WordRange):
                    entry[0].select_here()
        # Objects the caller released since its last request.
        released = request.get("release", [])
        if isinstance(released, list):
            for h in released:
                if isinstance(h, int):
                    self.release(h)
        op = request.get("op")
        if op == "create":
            prog = request.get("progid", "")
            cls = PROGRAMS.get(prog)
            if cls is None:
                raise AutoError(HOST_FAILED, "the LibreOffice host serves no %s" % prog)
            self.office.start()
            self.created = True
            app = cls()
            self.apps.append(app)
            return app, {}
        if op == "release":
            self.release(request.get("object", 0))
            return None, {}
        entry = self.objects.get(request.get("object", 0))
        if entry is None:
            raise AutoError(HOST_FAILED, "no object %r" % request.get("object"))
        if op not in ("get", "put", "call"):
            raise AutoError(HOST_FAILED, "no operation %r" % op)
        member = request.get("member", "")
        if not isinstance(member, str) or not member.isidentifier():
            raise AutoError(MEMBER_NOT_FOUND, "no member %r" % member)
        args = []
        for a in request.get("args", []):
            v = arg_value(a)
            if a.get("t") == "obj":
                target = self.objects.get(v)
                if target is None:
                    raise AutoError(TYPE_MISMATCH, "no object %r" % v)
                v = target[0]
            args.append(v)
        try:
            result = entry[0].member(op, member, args)
        except AutoError:
            raise
        except TypeError as e:
            raise AutoError(TYPE_MISMATCH, "%s: %s" % (member, e))
        except Exception as e:
            raise AutoError(DISP_EXCEPTION, "%s: %s" % (member, e))
        if isinstance(result, OutArgs):
            return result.result, result.written
        return result, {}


# The longest text offered with an object (a longer one is asked for).
OFFER_TEXT_LIMIT = 4096
# Documents whose selection moved while serving a request, and the most
# objects one reply gives values afresh for (past it, everything is asked).
MOVED = []
ALSO_LIMIT = 8
# Objects whose values and offered objects are given afresh with the reply
# (when the caller holds them): an application whose active document
# changed, links after the one asked for.
AFRESH = []
# Documents edited while serving a request, and selections measured.
EDITED = []
MEASURED_NOW = []


def offers_of(obj):
    """The offered gets on the wire; an offer that fails is left out (the
    caller then asks, and gets the error)."""
    found = []
    try:
        for member, args, value in obj.offers():
            if isinstance(value, str) and len(value) > OFFER_TEXT_LIMIT:
                continue
            if value is None or isinstance(value, Obj):
                continue
            offer = {"m": member, "a": [wire(a) for a in args], "v": wire(value)}
            if member in obj.OFFERED_VALUE_CALLS:
                offer["call"] = True
            found.append(offer)
    except Exception:
        pass
    return found


# The most objects offered with one object (those offered with them
# included), and the most bytes all objects offered with one reply may take
# on the wire (a reply line is bounded at 1 MiB).
OFFERED_OBJECTS_LIMIT = 64
OFFERED_BYTES_LIMIT = 512 * 1024
# What is left of that for the reply being made.
OFFERED_BYTES = [OFFERED_BYTES_LIMIT]


def wire_size(entry):
    """At least the size of an offered object's entry on the wire, with its
    handles: member names are short, and a character of text takes at
    most 12 bytes (a pair of escaped surrogates)."""
    def values(wired):
        found = 0
        for v in wired:
            found += 40
            if isinstance(v.get("v"), str):
                found += 12 * len(v["v"])
        return found
    size = 160 + values(entry["a"]) + 16 * len(entry.get("inert", ()))
    for offer in entry.get("offer", ()):
        size += 80 + values(offer["a"]) + values((offer["v"],))
    return size


def objects_of(obj):
    """The offered objects as wire entries (without their handles, nor the
    handle of the offered object each is offered with), with the objects
    and those they are offered with (None: with obj); an offered object's
    own offered objects follow it before the objects offered after it (a
    paragraph's range with its characters, then the next paragraph with
    its own, and so on), up to the limit. One that fails is left out."""
    found = []
    parents = [(None, iter(obj.offered_objects()))]
    seen = {id(obj)}
    try:
        while parents and len(found) < OFFERED_OBJECTS_LIMIT:
            of, offered = parents[-1]
            parent = obj if of is None else of
            for member, args, value in offered:
                if not isinstance(value, Obj) or id(value) in seen:
                    continue
                entry = {"m": member, "a": [wire(a) for a in args]}
                if member in parent.OFFERED_CALLS:
                    entry["call"] = True
                values = offers_of(value)
                if values:
                    entry["offer"] = values
                if value.INERT:
                    entry["inert"] = list(value.INERT)
                size = wire_size(entry)
                if size > OFFERED_BYTES[0]:
                    return found
                OFFERED_BYTES[0] -= size
                seen.add(id(value))
                found.append((entry, value, of))
                parents.append((value, iter(value.offered_objects())))
                break
            else:
                parents.pop()
    except Exception:
        return []
    return found


def object_entries(server, obj):
    """The objects offered with obj on the wire, each with its handle (one
    reference the caller holds) and the handle of the offered object it is
    offered with."""
    objects = objects_of(obj)
    for entry, value, of in objects:
        entry["v"] = {"t": "obj", "v": server.handle(value)}
        if of is not None:
            entry["of"] = server.ids[id(of)]
        if isinstance(value, WordRange):
            RECTANGLES.append(value)
            selects = selects_entry(server, value)
            if selects is not None:
                entry["selects"] = selects
    return [entry for entry, _, _ in objects]


def selects_entry(server, rng):
    """The selection's values once the range is selected, for a range
    whose Select the caller may answer itself (the selection held)."""
    selection = rng.document.selection
    held = server.ids.get(id(selection)) if selection is not None else None
    if held is None or rng.document.doc is None:
        return None
    values = rng.selected_values()
    if values is None:
        return None
    return {"o": held, "offer": [{"m": "Information", "a": [wire(what)], "v": wire(value)}
                                 for what, value in values.items()]}


def afresh_entry(server, held, obj):
    """An entry of "also": the values of a held object and the objects
    offered with it, given afresh."""
    entry = {"o": held, "offer": offers_of(obj)}
    objects = object_entries(server, obj)
    if objects:
        entry["objects"] = objects
    return entry


# Ranges handed out, offered or selected while serving a request: the
# window's rectangles of those already measured are offered (keyed by the
# range), once the caller was seen asking one; at most so many a reply.
RECTANGLES = []
KEYED_LIMIT = 64


def keyed_rectangles(server):
    """The "keyed" entries: GetPoint of a document's window the caller
    holds, for each range it holds whose start and end are measured."""
    found = []
    seen = set()
    zero = wire(0)
    for rng in RECTANGLES:
        if len(found) >= KEYED_LIMIT:
            break
        document = rng.document
        if id(rng) in seen or document.doc is None or document.window is None or not document.layout.rectangles:
            continue
        seen.add(id(rng))
        window = server.ids.get(id(document.window))
        held = server.ids.get(id(rng))
        if window is None or held is None:
            continue
        try:
            box = document.layout.known_box(rng.text_range())
            if box is None:
                continue
            written = document.window.pixels(rng, box)
        except Exception:
            continue
        found.append({"o": window, "m": "GetPoint", "a": [zero, zero, zero, zero, {"t": "obj", "v": held}],
                      "v": {"t": "empty"}, "out": [{"i": i, "v": wire(v)} for i, v in sorted(written.items())],
                      "call": True})
    return found


def answer(server, raw):
    """The reply line to one request line."""
    try:
        request = json.loads(raw.decode("utf-8"))
        if not isinstance(request, dict):
            raise ValueError("not an object")
    except Exception:
        request = {"id": 0}
    rid = request.get("id", 0)
    del MOVED[:]
    del EDITED[:]
    del MEASURED_NOW[:]
    del AFRESH[:]
    del RECTANGLES[:]
    OFFERED_BYTES[0] = OFFERED_BYTES_LIMIT
    try:
        if CLOSING and not leaves_closed(request):
            close_pending()
        result, written = server.serve(request)
        reply = {"id": rid, "ok": True, "result": wire(result)}
        if written:
            reply["out"] = [{"i": i, "v": wire(v)} for i, v in sorted(written.items())]
        if isinstance(result, Obj):
            offered = offers_of(result)
            if offered:
                reply["offer"] = offered
            if result.INERT:
                reply["inert"] = list(result.INERT)
            objects = object_entries(server, result)
            if objects:
                # Each offered object is one reference the caller holds.
                reply["objects"] = objects
        # A selection the caller holds: measured afresh when it moved, and
        # all that was measured when one value was asked.
        for document in MOVED:
            if id(document.selection) in server.ids and document.selected_measure:
                document.selection.measure(document.selection.first_kinds())
        afresh = []
        for obj in MEASURED_NOW + [d.selection for d in MOVED] + AFRESH:
            held = server.ids.get(id(obj))
            if held is not None and obj is not result and not any(h == held for h, _ in afresh):
                afresh.append((held, obj))
        if EDITED or len(afresh) > ALSO_LIMIT:
            reply["edited"] = True
        if afresh and len(afresh) <= ALSO_LIMIT:
            reply["also"] = [afresh_entry(server, held, obj) for held, obj in afresh]
        if isinstance(result, WordRange):
            RECTANGLES.append(result)
        if RECTANGLES and "edited" not in reply:
            keyed = keyed_rectangles(server)
            if keyed:
                reply["keyed"] = keyed
    except AutoError as e:
        reply = {"id": rid, "ok": False, "code": e.code, "text": e.text}
    except Exception as e:
        reply = {"id": rid, "ok": False, "code": HOST_FAILED, "text": "bad request: %s" % e}
    return json.dumps(reply, separators=(",", ":")).encode("utf-8") + b"\n"


# The longest request line the model takes: the automation layer's lines
# are bounded at 1 MiB; a longer one ends the model.
LINE_LIMIT = (1 << 20) + 2
# The requests the helper serves before the hand-over are a few short lines;
# the line before them holds their length and a document's URL.
SERVED_LIMIT = 1 << 16
HEADER_LIMIT = 1 << 16
MODEL_IMPLEMENTATION = "org.korrind.dravo.OfficeModel"


def serve_inside(server, control):
    """The model's serving loop inside the office: receives the caller's
    socket over the control socket with the requests the helper served
    already (a line with their length in bytes and the URL of the document
    the helper loaded for the first request, if any; then the requests,
    which this model serves again unanswered, so that it holds the same
    objects under the same handles) and the first request to answer, then
    serves the caller directly, one line at a time. The helper learns of the
    end by a byte on the control socket (or by its closing)."""
    global SERVER
    SERVER = server
    caller = None
    reader = None
    try:
        control.settimeout(30)
        data, fds, _, _ = socket.recv_fds(control, LINE_LIMIT, 1)
        for fd in fds[1:]:
            os.close(fd)
        if not fds:
            return
        caller = socket.socket(fileno=fds[0])
        while b"\n" not in data[:HEADER_LIMIT]:
            if len(data) >= HEADER_LIMIT:
                return
            more = control.recv(LINE_LIMIT)
            if not more:
                return
            data += more
        header, _, data = data.partition(b"\n")
        length, _, loaded = header.partition(b" ")
        if not length.isdigit() or int(length) > SERVED_LIMIT:
            return
        length = int(length)
        while len(data) < length or not data[length:].endswith(b"\n"):
            if len(data) >= length + LINE_LIMIT:
                return
            more = control.recv(length + LINE_LIMIT - len(data))
            if not more:
                return
            data += more
        served, first = data[:length], data[length:]
        control.settimeout(None)
        control.sendall(b"+")
        for line in served.splitlines(keepends=True):
            answer(server, line)
        if loaded:
            read_only, _, url = loaded.decode("utf-8").partition(" ")
            server.office.preloaded = (url, read_only == "1", None)
        reader = caller.makefile("rb")
        raw = first
        while raw.endswith(b"\n"):
            caller.sendall(answer(server, raw))
            if server.done():
                break
            raw = reader.readline(LINE_LIMIT)
    except Exception:
        pass
    finally:
        for end in (reader, caller):
            try:
                if end is not None:
                    end.close()
            except OSError:
                pass
        # The helper learns of the end first: it ends the office, or asks
        # it to end in order, which closes what is still open as well.
        try:
            control.sendall(b".")
        except OSError:
            pass
        for app in server.apps:
            try:
                app.close_all()
            except Exception:
                pass
        close_pending()
        control.close()


class OfficeModel(unohelper.Base, XInitialization):
    """The component the helper loads into the office: initialized with the
    socket to serve, the private folder and the screen resolution."""
    def __init__(self, context, *arguments):
        self.context = context
        if arguments:
            self.initialize(arguments)

    def initialize(self, arguments):
        path, folder, dpi = arguments
        control = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        control.connect(path)
        server = Server(folder, int(dpi), self.context)
        threading.Thread(target=serve_inside, args=(server, control), name="dravo-model",
                         daemon=True).start()


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(OfficeModel, MODEL_IMPLEMENTATION, (MODEL_IMPLEMENTATION,))


def reply_error(stdout, raw, error):
    try:
        rid = json.loads(raw.decode("utf-8")).get("id", 0)
    except Exception:
        rid = 0
    stdout.write(json.dumps({"id": rid, "ok": False, "code": error.code, "text": error.text}).encode() + b"\n")
    stdout.flush()


def is_create(raw):
    try:
        request = json.loads(raw.decode("utf-8"))
        return isinstance(request, dict) and request.get("op") == "create" and request.get("progid") in PROGRAMS
    except Exception:
        return False


def main(folder, dpi, cache, process):
    """Serves the caller on standard input and output; `process` is the
    office the helper started (None: started with the first object)."""
    global SERVER
    SERVER = Server(folder, dpi)
    office = SERVER.office
    if cache and os.path.isabs(cache):
        office.profile_cache = cache
    office.process = process
    stdin = sys.stdin.buffer
    stdout = sys.stdout.buffer
    # The model started inside the office while this process serves the
    # first requests through the pipe (`ModelStart`), and those requests.
    start = None
    served = []
    try:
        for raw in stdin:
            if start is not None and not served_before_hand_over(SERVER, raw):
                # The model inside the office takes over from here, with the
                # requests served so far; without it this process serves on.
                # A document's Open is loaded here meanwhile.
                request = opening(raw)
                if request is not None:
                    office.preload(SERVER, request)
                try:
                    handed = start.finish(raw, b"".join(served))
                except AutoError as e:
                    reply_error(stdout, raw, e)
                    break
                start = None
                if handed:
                    office_module().note_members()
                    office.wait_model()
                    break
            elif not SERVER.created and office.context is None and is_create(raw):
                # The model inside the office comes with the first object;
                # it is loaded there while this process serves the object
                # and its document collections and loads the document the
                # caller opens first (the office loads it beside the model's
                # start), then serves the caller itself.
                try:
                    office.start()
                    # Made before the model's start begins: the pipe's
                    # objects are not looked up from two threads at once.
                    office.office_desktop()
                except AutoError as e:
                    reply_error(stdout, raw, e)
                    continue
                except Exception:
                    pass
                start = ModelStart(office, dpi)
            if start is not None:
                served.append(raw if raw.endswith(b"\n") else raw + b"\n")
            stdout.write(answer(SERVER, raw))
            stdout.flush()
            if SERVER.done():
                break
    finally:
        office.end()
    return 0


def served_before_hand_over(server, raw):
    """Whether this process serves the request itself while the model
    starts inside the office: an application's document collection, name
    or version, which make no office call (nor does the first object,
    served with them), and which the model serves again without effect."""
    try:
        request = json.loads(raw.decode("utf-8"))
    except Exception:
        return False
    if not isinstance(request, dict) or request.get("op") != "get" or request.get("args"):
        return False
    if request.get("release") or request.get("selected"):
        return False
    entry = server.objects.get(request.get("object", 0))
    return (entry is not None and isinstance(entry[0], (WordApp, ExcelApp, PowerPointApp))
            and request.get("member") in ("Documents", "Workbooks", "Presentations", "Version", "Name"))


def opening(raw):
    """The request when it opens a document, else None."""
    try:
        request = json.loads(raw.decode("utf-8"))
    except Exception:
        return None
    if isinstance(request, dict) and request.get("op") == "call" and request.get("member") == "Open":
        return request
    return None


class ModelStart:
    """The object model loaded inside the office on a thread of its own
    (the office's Python loader and the model's import), beside the
    requests this process serves meanwhile."""
    def __init__(self, office, dpi):
        self.office = office
        self.prepared = False
        self.thread = None
        try:
            # Looked up here: not beside the requests served meanwhile.
            create = office.office_services().createInstanceWithContext
        except Exception:
            return
        self.thread = threading.Thread(target=self.run, args=(dpi, create), name="dravo-model-start", daemon=True)
        self.thread.start()

    def run(self, dpi, create):
        try:
            self.prepared = self.office.prepare_model(dpi, create)
        except Exception:
            self.prepared = False

    def finish(self, first, served):
        """Hands the caller over to the model (True), or False when it could
        not be loaded (this process serves on); an AutoError when the
        hand-over failed halfway."""
        if self.thread is not None:
            self.thread.join()
        if not self.prepared:
            return False
        return self.office.hand_over(served, first)


SERVER = None
# The file the office's Python loader loads as the model's component: the
# helper's program, beside this module.
COMPONENT_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dravo-lo-host.py")
