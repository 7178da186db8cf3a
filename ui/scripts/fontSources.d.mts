export declare const fontSources: Record<string, string>;
export declare const licenceSource: string;
export declare const licenceFile: string;
export declare const fontFolder: string;
