/*
 * Embeds the system's web browser control in a parent window and relays its events to the owner's
 * handlers. Create builds a panel, whose Embed makes the control, gives it the site, activates it
 * in place and subscribes to its events. From then on the panel drives the control through
 * IWebBrowser2 and its window handle, while the control calls back into the site, whose Invoke
 * unpacks the event arguments and writes the handlers' cancel decision back. The site is a member
 * of the panel, so the destructor has to detach the control before the site goes.
 */
#include "Win32NewsPanel.h"

#include <exdisp.h>
#include <exdispid.h>
#include <ole2.h>
#include <oleidl.h>

#include <string>

namespace {

// The length comes from the BSTR's own prefix, so embedded zeros survive; a null BSTR counts as an
// empty string.
std::u16string FromBstr(BSTR text)
{
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text)) : std::u16string();
}

// The container side of the browser control: its client site, in-place site and frame, and the
// sink of its events. It lives inside the panel, which closes the control and drops every
// reference the control holds before it goes; so the counts here need not free anything.
class BrowserSite : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame, public IDispatch
{
public:
    BrowserSite(HWND parent, const RECT& rect, Win32NewsPanel::Events events)
        : parent(parent), rect(rect), events(std::move(events))
    {
    }
    IWebBrowser2* browser = nullptr;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        // Each base has its own vtable pointer, so the cast must match the interface asked for; a
        // plain this would give the caller the wrong table. IUnknown gets the same pointer each
        // time, as COM identity demands.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite)
            *out = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow)
            *out = static_cast<IOleInPlaceSite*>(this);
        else if (iid == IID_IOleInPlaceFrame || iid == IID_IOleInPlaceUIWindow)
            *out = static_cast<IOleInPlaceFrame*>(this);
        else if (iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2)
            *out = static_cast<IDispatch*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    // With constant counts, QueryInterface and GetWindowContext can hand out pointers without
    // calling AddRef.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (both the in-place site's and the frame's)
    STDMETHODIMP GetWindow(HWND* out) override
    {
        *out = parent;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    // Position and clip are the same rectangle, so nothing of the control is cut away. A null
    // document window tells it that the frame and the document window are one.
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO info) override
    {
        *frame = this;
        *document = nullptr;
        *position = rect;
        *clip = rect;
        info->fMDIApp = FALSE;
        info->hwndFrame = parent;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
    // Accepted without resizing the control, so the site's rectangle stays as given at
    // construction.
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow, IOleInPlaceFrame: the launcher has no menus, tool bars or status line.
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return OLE_E_INVALIDRECT; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IDispatch: the browser's events
    STDMETHODIMP GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        // Arguments come last first.
        switch (id) {
        case DISPID_DOCUMENTCOMPLETE: {
            // DocumentComplete also fires for the frames inside a page, so the browser's ready
            // state decides whether the whole page is done. If it cannot be read, the state stays
            // uninitialised and the handler gets false.
            READYSTATE state = READYSTATE_UNINITIALIZED;
            if (browser)
                browser->get_ReadyState(&state);
            if (events.documentComplete)
                events.documentComplete(state == READYSTATE_COMPLETE);
            return S_OK;
        }
        case DISPID_BEFORENAVIGATE2: {
            if (!params || params->cArgs < 7)
                return S_OK;
            // BeforeNavigate2 has seven parameters with the URL second and Cancel last, so in
            // reverse order they sit at 7 - 2 = 5 and at 0. The URL may come as a reference to
            // another VARIANT, which is followed; anything but a string is reported as an empty
            // address.
            const VARIANT* url = params->rgvarg[5].vt == (VT_BYREF | VT_VARIANT) ? params->rgvarg[5].pvarVal
                                                                                : &params->rgvarg[5];
            // VARIANT_TRUE is -1, not 1, hence the explicit conversions both ways. The incoming
            // value is the starting point, so it stands when there is no handler or the handler
            // leaves it alone.
            bool cancel = *params->rgvarg[0].pboolVal != VARIANT_FALSE;
            if (events.beforeNavigate)
                events.beforeNavigate(url->vt == VT_BSTR ? FromBstr(url->bstrVal) : std::u16string(), cancel);
            *params->rgvarg[0].pboolVal = cancel ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
        case DISPID_NEWWINDOW2: {
            if (!params || params->cArgs < 2)
                return S_OK;
            bool cancel = *params->rgvarg[0].pboolVal != VARIANT_FALSE;
            if (events.newWindow)
                events.newWindow(cancel);
            *params->rgvarg[0].pboolVal = cancel ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    HWND parent;
    RECT rect;
    Win32NewsPanel::Events events;
};

class BrowserPanel : public Win32NewsPanel
{
public:
    BrowserPanel(HWND parent, const RECT& rect, Events events) : site(parent, rect, std::move(events)) {}

    ~BrowserPanel() override
    {
        // Events stop first, so hiding and closing the control cannot reach the owner's handlers.
        // A zero cookie means that no subscription was made.
        if (connection && cookie)
            connection->Unadvise(cookie);
        if (connection)
            connection->Release();
        // The control lets go of the site here, while the site still exists: members are destroyed
        // after this body. The null tests matter because a failed Embed leaves the later pointers
        // unset.
        if (object) {
            object->DoVerb(OLEIVERB_HIDE, nullptr, &site, 0, nullptr, nullptr);
            object->Close(OLECLOSE_NOSAVE);
            object->SetClientSite(nullptr);
        }
        if (site.browser)
            site.browser->Release();
        if (object)
            object->Release();
    }

    bool Embed(HWND parent, RECT rect)
    {
        if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                    reinterpret_cast<void**>(&object))))
            return false;
        // The site has to be in place before the activation below, during which the control asks
        // it for the parent window, the frame and the rectangle.
        if (FAILED(object->SetClientSite(&site)))
            return false;
        OleSetContainedObject(object, TRUE);
        if (FAILED(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, parent, &rect)))
            return false;
        if (FAILED(object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&site.browser))))
            return false;
        IConnectionPointContainer* container = nullptr;
        // A failed subscription does not fail Embed: the panel still shows pages, but its handlers
        // hear nothing.
        if (SUCCEEDED(object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
            if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &connection)))
                connection->Advise(static_cast<IDispatch*>(&site), &cookie);
            container->Release();
        }
        IOleWindow* window = nullptr;
        // IOleInPlaceObject derives from IOleWindow, so its pointer serves as one. Show, Hide,
        // Visible and BringToFront all act on the window obtained here, so Embed fails without it.
        if (SUCCEEDED(object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&window)))) {
            window->GetWindow(&control);
            window->Release();
        }
        return control != nullptr;
    }

    void Navigate(const std::u16string& address) override
    {
        // Navigate takes a BSTR, which carries its length in front of the text. The empty VARIANTs
        // leave the optional flags, target frame, post data and headers unset.
        BSTR url = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(address.data()), static_cast<UINT>(address.size()));
        VARIANT empty;
        VariantInit(&empty);
        site.browser->Navigate(url, &empty, &empty, &empty, &empty);
        SysFreeString(url);
    }

    std::u16string Address() const override
    {
        BSTR url = nullptr;
        if (FAILED(site.browser->get_LocationURL(&url)))
            return {};
        std::u16string address = FromBstr(url);
        SysFreeString(url);
        return address;
    }

    void Show() override { ShowWindow(control, SW_SHOWNA); }
    void Hide() override { ShowWindow(control, SW_HIDE); }
    bool Visible() const override { return IsWindowVisible(control) != FALSE; }
    void BringToFront() override
    {
        SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

private:
    BrowserSite site;
    IOleObject* object = nullptr;
    IConnectionPoint* connection = nullptr;
    DWORD cookie = 0;
    HWND control = nullptr;
};

} // namespace

std::unique_ptr<Win32NewsPanel> Win32NewsPanel::Create(HWND parent, const Rect& rect, Events events)
{
    const RECT position{rect.left, rect.top, rect.Right(), rect.Bottom()};
    auto panel = std::make_unique<BrowserPanel>(parent, position, std::move(events));
    // Returning null destroys the half-built panel, and its destructor undoes the steps that Embed
    // completed. A panel that is returned has its browser pointer, which Navigate and Address use
    // without a test.
    if (!panel->Embed(parent, position))
        return nullptr;
    return panel;
}
