"""The test's own UNO connection to its office (python3-uno)."""

import contextlib

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException


def props(**values):
    result = []
    for name, value in values.items():
        prop = PropertyValue()
        prop.Name = name
        prop.Value = value
        result.append(prop)
    return tuple(result)


def file_url(path):
    return uno.systemPathToFileUrl(path)


class OfficeClient:
    def __init__(self, pipe):
        self.url = f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext"
        self.desktop = None

    def try_connect(self):
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        try:
            ctx = resolver.resolve(self.url)
        except NoConnectException:
            return False
        self.desktop = ctx.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", ctx)
        return True

    def text_documents(self):
        """The Writer documents open in the office, as (url, component)."""
        found = []
        components = self.desktop.getComponents().createEnumeration()
        while components.hasMoreElements():
            component = components.nextElement()
            if component.supportsService("com.sun.star.text.TextDocument"):
                found.append((component.getURL(), component))
        return found

    @staticmethod
    def picture_count(document):
        """Pictures in a Writer document, whichever way it holds them."""
        count = 0
        page = document.getDrawPage()
        for i in range(page.getCount()):
            shape = page.getByIndex(i)
            if (shape.supportsService("com.sun.star.text.TextGraphicObject")
                    or shape.supportsService("com.sun.star.drawing.GraphicObjectShape")):
                count += 1
        return count

    def store_as_text(self, document, path):
        document.storeToURL(file_url(path),
                            props(FilterName="Text (encoded)", FilterOptions="UTF8"))

    def text_of_file(self, path, out_path):
        """The plain text of a document file, loaded hidden and closed again."""
        document = self.desktop.loadComponentFromURL(
            file_url(path), "_blank", 0, props(Hidden=True, ReadOnly=True))
        try:
            self.store_as_text(document, out_path)
        finally:
            document.close(True)
        with open(out_path, encoding="utf-8-sig") as f:
            return f.read()

    def terminate(self):
        if self.desktop is None:
            return
        with contextlib.suppress(Exception):
            # Leave no document to ask about: close everything, then quit.
            for _, document in self.text_documents():
                with contextlib.suppress(Exception):
                    document.close(True)
            self.desktop.terminate()
        self.desktop = None
