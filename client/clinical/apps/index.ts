// What other features may use of the apps catalogue: the catalogue itself (a home can show its entries).
export { APPS, type AppEntry, type AppId } from './catalogue';
